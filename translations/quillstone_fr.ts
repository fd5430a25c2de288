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
            <source>Character Set</source>
            <translation>Jeu de caractères</translation>
        </message>
        <message>
            <source>Convert To</source>
            <translation>Convertir en</translation>
        </message>
        <message>
            <source>Line %1: %2 Nothing was converted.</source>
            <extracomment>Convert To refused: %1 is the line, %2 says which character the set lacks.</extracomment>
            <translation>Ligne %1 : %2 Rien n’a été converti.</translation>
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
