<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
    <context>
        <name>BackgroundLoad</name>
        <message>
            <source>Loading ...</source>
            <translation>Chargement en cours…</translation>
        </message>
    </context>
    <context>
        <name>CharacterSet</name>
        <message>
            <source>Western</source>
            <translation>Occidental</translation>
        </message>
        <message>
            <source>Central European</source>
            <translation>Europe centrale</translation>
        </message>
        <message>
            <source>Cyrillic</source>
            <translation>Cyrillique</translation>
        </message>
        <message>
            <source>Greek</source>
            <translation>Grec</translation>
        </message>
        <message>
            <source>Turkish</source>
            <translation>Turc</translation>
        </message>
        <message>
            <source>Hebrew</source>
            <translation>Hébreu</translation>
        </message>
        <message>
            <source>Arabic</source>
            <translation>Arabe</translation>
        </message>
        <message>
            <source>Baltic</source>
            <translation>Balte</translation>
        </message>
        <message>
            <source>Vietnamese</source>
            <translation>Vietnamien</translation>
        </message>
        <message>
            <source>Thai</source>
            <translation>Thaï</translation>
        </message>
        <message>
            <source>DOS</source>
            <translation>DOS</translation>
        </message>
        <message>
            <source>Unicode</source>
            <translation>Unicode</translation>
        </message>
        <message>
            <source>%1 (%2)</source>
            <extracomment>A character set in a menu or a note: its script, then its own name, "Western (Windows-1252)".</extracomment>
            <translation>%1 (%2)</translation>
        </message>
    </context>
    <context>
        <name>CharacterSetMenu</name>
        <message>
            <source>Character &amp;Set</source>
            <translation>&amp;Jeu de caractères</translation>
        </message>
        <message>
            <source>Con&amp;vert To</source>
            <translation>&amp;Convertir en</translation>
        </message>
        <message>
            <source>Line %1: %2 Nothing was converted.</source>
            <extracomment>Convert To refused: %1 is the line, %2 says which character the set lacks.</extracomment>
            <translation>Ligne %1 : %2 Rien n’a été converti.</translation>
        </message>
    </context>
    <context>
        <name>CommandLineHelp</name>
        <message>
            <source>Usage: quillstone [OPTION]... [FILE]
Show and edit the effects file in one window.
With FILE, open it at start, as &quot;open effects.fxp&quot; would; FILE is taken
byte for byte, so a name that is not valid UTF-8 opens too.

      --encoding=NAME  read every file in the character set NAME, not in the
                       one its bytes tell: iconv&apos;s names, in any case
                       (WINDOWS-1252, ISO-8859-7, KOI8-R, UTF-8, UTF-16LE ...)
      --maximized      start with the window maximized
      --minimized      start minimized: only the taskbar entry shows until
                       the window is restored, in its normal size
      --help           display this help and exit
      --version        output version information and exit

Exit status: 0 when the window is closed, 1 when it cannot be built,
2 for a command line that cannot be taken.
</source>
            <translation>Utilisation : quillstone [OPTION]... [FICHIER]
Afficher et modifier le fichier d’effets dans une fenêtre.
Avec FICHIER, l’ouvrir au démarrage, comme le ferait « open effects.fxp » ;
FICHIER est pris octet par octet, si bien qu’un nom qui n’est pas de l’UTF-8
valide s’ouvre aussi.

      --encoding=NOM   lire chaque fichier dans le jeu de caractères NOM plutôt
                       que dans celui qu’indiquent ses octets : les noms
                       d’iconv, en majuscules ou en minuscules
                       (WINDOWS-1252, ISO-8859-7, KOI8-R, UTF-8, UTF-16LE…)
      --maximized      démarrer avec la fenêtre agrandie
      --minimized      démarrer réduit : seule l’entrée de la barre des tâches
                       apparaît jusqu’à ce que la fenêtre soit restaurée, à sa
                       taille normale
      --help           afficher cette aide et quitter
      --version        afficher les informations de version et quitter

Code de sortie : 0 quand la fenêtre est fermée, 1 quand elle ne peut pas être
construite, 2 pour une ligne de commande qui ne peut pas être acceptée.
</translation>
        </message>
    </context>
    <context>
        <name>FindDialog</name>
        <message>
            <source>Re&amp;place with</source>
            <translation>Remplacer &amp;par</translation>
        </message>
        <message>
            <source>Match &amp;case</source>
            <translation>Respecter la &amp;casse</translation>
        </message>
        <message>
            <source>&amp;Whole word</source>
            <translation>&amp;Mot entier</translation>
        </message>
        <message>
            <source>Regular &amp;expression</source>
            <translation>&amp;Expression régulière</translation>
        </message>
        <message>
            <source>E&amp;scape sequences</source>
            <translation>&amp;Séquences d’échappement</translation>
        </message>
        <message>
            <source>Wrap ar&amp;ound</source>
            <translation>Reprendre au &amp;début</translation>
        </message>
        <message>
            <source>&amp;In selection</source>
            <translation>Dans la sélect&amp;ion</translation>
        </message>
        <message>
            <source>&amp;Up</source>
            <translation>Vers le h&amp;aut</translation>
        </message>
        <message>
            <source>&amp;Down</source>
            <translation>Vers le &amp;bas</translation>
        </message>
        <message>
            <source>&amp;Find Next</source>
            <translation>Sui&amp;vant</translation>
        </message>
        <message>
            <source>&amp;Replace</source>
            <translation>&amp;Remplacer</translation>
        </message>
        <message>
            <source>Replace &amp;All</source>
            <translation>Remplacer &amp;tout</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>État</translation>
        </message>
        <message>
            <source>Replace All replaces only within the selection</source>
            <translation>« Remplacer tout » ne remplace que dans la sélection</translation>
        </message>
        <message>
            <source>Fi&amp;nd what</source>
            <translation>Rec&amp;hercher</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Fermer</translation>
        </message>
        <message>
            <source>Direction</source>
            <translation>Direction</translation>
        </message>
        <message>
            <source>Replace</source>
            <translation>Remplacer</translation>
        </message>
        <message>
            <source>Find</source>
            <translation>Rechercher</translation>
        </message>
    </context>
    <context>
        <name>GoToLineDialog</name>
        <message>
            <source>Go to Line</source>
            <translation>Aller à la ligne</translation>
        </message>
        <message>
            <source>&amp;Go to</source>
            <translation>&amp;Aller</translation>
        </message>
        <message>
            <source>&amp;Line number (1 - %1)</source>
            <translation>&amp;Numéro de ligne (1 – %1)</translation>
        </message>
        <message>
            <source>The text has 1 line</source>
            <translation>Le texte a 1 ligne</translation>
        </message>
        <message>
            <source>The text has %1 lines</source>
            <translation>Le texte a %1 lignes</translation>
        </message>
    </context>
    <context>
        <name>GroupedNumber</name>
        <message>
            <source>en_US</source>
            <comment>the locale whose digit grouping goes with these texts</comment>
            <translation>fr_FR</translation>
        </message>
    </context>
    <context>
        <name>PanePrint</name>
        <message>
            <source>&amp;Print ...</source>
            <translation>Impri&amp;mer…</translation>
        </message>
        <message>
            <source>Print Pre&amp;view</source>
            <translation>Aperçu a&amp;vant impression</translation>
        </message>
        <message>
            <source>Printing ...</source>
            <translation>Impression…</translation>
        </message>
    </context>
    <context>
        <name>PaneSearch</name>
        <message>
            <source>1 match</source>
            <translation>1 occurrence</translation>
        </message>
        <message>
            <source>%1 matches</source>
            <translation>%1 occurrences</translation>
        </message>
        <message>
            <source>&amp;Find...</source>
            <translation>Rec&amp;hercher…</translation>
        </message>
        <message>
            <source>R&amp;eplace...</source>
            <translation>Rem&amp;placer…</translation>
        </message>
        <message>
            <source>&amp;Go to Line...</source>
            <translation>Aller à la li&amp;gne…</translation>
        </message>
        <message>
            <source> (at character %1)</source>
            <translation> (au caractère %1)</translation>
        </message>
        <message>
            <source>No match</source>
            <translation>Aucune occurrence</translation>
        </message>
        <message>
            <source>Searching ...</source>
            <translation>Recherche en cours…</translation>
        </message>
        <message>
            <source>Wrapped to the end</source>
            <translation>Reprise à la fin</translation>
        </message>
        <message>
            <source>Wrapped to the start</source>
            <translation>Reprise au début</translation>
        </message>
        <message>
            <source>Replacing ...</source>
            <translation>Remplacement en cours…</translation>
        </message>
        <message>
            <source>Replaced %1</source>
            <translation>Remplacements : %1</translation>
        </message>
        <message>
            <source>1 of 1 match</source>
            <translation>1 sur 1 occurrence</translation>
        </message>
        <message>
            <source>%1 of %2 matches</source>
            <translation>%1 sur %2 occurrences</translation>
        </message>
        <message>
            <source>There is no selection</source>
            <translation>Aucune sélection</translation>
        </message>
    </context>
    <context>
        <name>PrintText</name>
        <message>
            <source>page %1 of %2</source>
            <translation>page %1 sur %2</translation>
        </message>
    </context>
    <context>
        <name>SearchErrorText</name>
        <message>
            <source>match limit exceeded</source>
            <translation>limite de correspondance dépassée</translation>
        </message>
        <message>
            <source>matching depth limit exceeded</source>
            <translation>limite de profondeur de recherche dépassée</translation>
        </message>
        <message>
            <source>heap limit exceeded</source>
            <translation>limite de mémoire dépassée</translation>
        </message>
        <message>
            <source>JIT stack limit reached</source>
            <translation>limite de la pile atteinte</translation>
        </message>
        <message>
            <source>no more memory</source>
            <translation>plus de mémoire disponible</translation>
        </message>
        <message>
            <source>\x needs two hex digits</source>
            <translation>\x exige deux chiffres hexadécimaux</translation>
        </message>
        <message>
            <source>\u needs four hex digits</source>
            <translation>\u exige quatre chiffres hexadécimaux</translation>
        </message>
        <message>
            <source>\u%1 is no character</source>
            <translation>\u%1 n’est pas un caractère</translation>
        </message>
        <message>
            <source>The pattern has no group %1</source>
            <translation>Le motif n’a pas de groupe %1</translation>
        </message>
        <message>
            <source>${ without its }</source>
            <translation>${ sans } fermante</translation>
        </message>
        <message>
            <source>The pattern has no group named %1</source>
            <translation>Le motif n’a pas de groupe nommé %1</translation>
        </message>
        <message>
            <source>\ at end of pattern</source>
            <translation>\ à la fin du motif</translation>
        </message>
        <message>
            <source>unrecognized character follows \</source>
            <translation>Caractère inconnu après \</translation>
        </message>
        <message>
            <source>numbers out of order in {} quantifier</source>
            <translation>Nombres dans le désordre dans le quantificateur {}</translation>
        </message>
        <message>
            <source>number too big in {} quantifier</source>
            <translation>Nombre trop grand dans le quantificateur {}</translation>
        </message>
        <message>
            <source>quantifier does not follow a repeatable item</source>
            <translation>Le quantificateur ne suit aucun élément répétable</translation>
        </message>
        <message>
            <source>missing terminating ] for character class</source>
            <translation>Il manque le ] fermant de la classe de caractères</translation>
        </message>
        <message>
            <source>range out of order in character class</source>
            <translation>Plage inversée dans la classe de caractères</translation>
        </message>
        <message>
            <source>unknown POSIX class name</source>
            <translation>Nom de classe POSIX inconnu</translation>
        </message>
        <message>
            <source>missing closing parenthesis</source>
            <translation>Il manque la parenthèse fermante</translation>
        </message>
        <message>
            <source>unmatched closing parenthesis</source>
            <translation>Parenthèse fermante sans parenthèse ouvrante</translation>
        </message>
        <message>
            <source>unrecognized character after (? or (?-</source>
            <translation>Caractère inconnu après (? ou (?-</translation>
        </message>
        <message>
            <source>reference to non-existent subpattern</source>
            <translation>Référence à un groupe qui n’existe pas</translation>
        </message>
        <message>
            <source>lookbehind assertion is not fixed length</source>
            <translation>L’assertion arrière (lookbehind) n’a pas une longueur fixe</translation>
        </message>
        <message>
            <source>subpattern name expected</source>
            <translation>Nom de groupe attendu</translation>
        </message>
        <message>
            <source>two named subpatterns have the same name</source>
            <translation>Deux groupes nommés portent le même nom</translation>
        </message>
        <message>
            <source>character code point value in \x{} or \o{} is too large</source>
            <translation>Le point de code dans \x{} ou \o{} est trop grand</translation>
        </message>
        <message>
            <source>parentheses are too deeply nested</source>
            <translation>Les parenthèses sont trop imbriquées</translation>
        </message>
        <message>
            <source>regular expression is too large</source>
            <translation>L’expression régulière est trop grande</translation>
        </message>
        <message>
            <source>The regular expression is too complex for this text (%1)</source>
            <translation>L’expression régulière est trop complexe pour ce texte (%1)</translation>
        </message>
    </context>
    <context>
        <name>TextPane</name>
        <message>
            <source>text pane</source>
            <translation>zone de texte</translation>
        </message>
        <message>
            <source>Read as %1; the text looks like %2</source>
            <translation>Lu en %1 ; le texte ressemble à du %2</translation>
        </message>
        <message>
            <source>Read as %1</source>
            <translation>Lu en %1</translation>
        </message>
    </context>
    <context>
        <name>TextPaneMenu</name>
        <message>
            <source>Select &amp;All</source>
            <translation>&amp;Tout sélectionner</translation>
        </message>
    </context>
    <context>
        <name>UnfinishedSaves</name>
        <message>
            <source>The last save of %1 did not finish. Its complete text is in %2.</source>
            <translation>Le dernier enregistrement de %1 ne s’est pas terminé. Son texte complet se trouve dans %2.</translation>
        </message>
    </context>
    <context>
        <name>UnheldCharacter</name>
        <message>
            <source>The character %1 is not in the character set %2.</source>
            <translation>Le caractère %1 n’existe pas dans le jeu de caractères %2.</translation>
        </message>
        <message>
            <source>The character “%1” (%2) is not in the character set %3.</source>
            <translation>Le caractère « %1 » (%2) n’existe pas dans le jeu de caractères %3.</translation>
        </message>
    </context>
</TS>
