<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
    <context>
        <name>BackgroundLoad</name>
        <message>
            <source>Loading ...</source>
            <translation>Wird geladen …</translation>
        </message>
    </context>
    <context>
        <name>CharacterSet</name>
        <message>
            <source>Western</source>
            <translation>Westeuropäisch</translation>
        </message>
        <message>
            <source>Central European</source>
            <translation>Mitteleuropäisch</translation>
        </message>
        <message>
            <source>Cyrillic</source>
            <translation>Kyrillisch</translation>
        </message>
        <message>
            <source>Greek</source>
            <translation>Griechisch</translation>
        </message>
        <message>
            <source>Turkish</source>
            <translation>Türkisch</translation>
        </message>
        <message>
            <source>Hebrew</source>
            <translation>Hebräisch</translation>
        </message>
        <message>
            <source>Arabic</source>
            <translation>Arabisch</translation>
        </message>
        <message>
            <source>Baltic</source>
            <translation>Baltisch</translation>
        </message>
        <message>
            <source>Vietnamese</source>
            <translation>Vietnamesisch</translation>
        </message>
        <message>
            <source>Thai</source>
            <translation>Thailändisch</translation>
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
            <translation>Z&amp;eichensatz</translation>
        </message>
        <message>
            <source>Con&amp;vert To</source>
            <translation>K&amp;onvertieren in</translation>
        </message>
        <message>
            <source>Line %1: %2 Nothing was converted.</source>
            <extracomment>Convert To refused: %1 is the line, %2 says which character the set lacks.</extracomment>
            <translation>Zeile %1: %2 Es wurde nichts konvertiert.</translation>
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
            <translation>Aufruf: quillstone [OPTION]... [DATEI]
Die Effektdatei in einem Fenster anzeigen und bearbeiten.
Mit DATEI wird diese beim Start geöffnet, wie mit „open effects.fxp“; DATEI
wird Byte für Byte genommen, so öffnet sich auch ein Name, der kein gültiges
UTF-8 ist.

      --encoding=NAME  jede Datei im Zeichensatz NAME lesen statt in dem, den
                       ihre Bytes nahelegen: die Namen von iconv, in beliebiger
                       Groß- und Kleinschreibung
                       (WINDOWS-1252, ISO-8859-7, KOI8-R, UTF-8, UTF-16LE …)
      --maximized      mit maximiertem Fenster starten
      --minimized      minimiert starten: nur der Eintrag in der Taskleiste ist
                       zu sehen, bis das Fenster in normaler Größe
                       wiederhergestellt wird
      --help           diese Hilfe anzeigen und beenden
      --version        Versionsinformationen anzeigen und beenden

Rückgabewert: 0, wenn das Fenster geschlossen wird, 1, wenn es nicht aufgebaut
werden kann, 2 bei einer Befehlszeile, die nicht angenommen werden kann.
</translation>
        </message>
    </context>
    <context>
        <name>FindDialog</name>
        <message>
            <source>Re&amp;place with</source>
            <translation>Ersetzen &amp;durch</translation>
        </message>
        <message>
            <source>Match &amp;case</source>
            <translation>Groß-/&amp;Kleinschreibung beachten</translation>
        </message>
        <message>
            <source>&amp;Whole word</source>
            <translation>Nur &amp;ganze Wörter</translation>
        </message>
        <message>
            <source>Regular &amp;expression</source>
            <translation>Regulärer &amp;Ausdruck</translation>
        </message>
        <message>
            <source>E&amp;scape sequences</source>
            <translation>Escape-&amp;Sequenzen</translation>
        </message>
        <message>
            <source>Wrap ar&amp;ound</source>
            <translation>Am Ende von &amp;vorn beginnen</translation>
        </message>
        <message>
            <source>&amp;In selection</source>
            <translation>&amp;Nur in der Auswahl</translation>
        </message>
        <message>
            <source>&amp;Up</source>
            <translation>Nach &amp;oben</translation>
        </message>
        <message>
            <source>&amp;Down</source>
            <translation>Nach &amp;unten</translation>
        </message>
        <message>
            <source>&amp;Find Next</source>
            <translation>&amp;Weitersuchen</translation>
        </message>
        <message>
            <source>&amp;Replace</source>
            <translation>&amp;Ersetzen</translation>
        </message>
        <message>
            <source>Replace &amp;All</source>
            <translation>Alle e&amp;rsetzen</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>Status</translation>
        </message>
        <message>
            <source>Replace All replaces only within the selection</source>
            <translation>„Alle ersetzen“ ersetzt nur innerhalb der Auswahl</translation>
        </message>
        <message>
            <source>Fi&amp;nd what</source>
            <translation>Su&amp;chen nach</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Schließen</translation>
        </message>
        <message>
            <source>Direction</source>
            <translation>Richtung</translation>
        </message>
        <message>
            <source>Replace</source>
            <translation>Ersetzen</translation>
        </message>
        <message>
            <source>Find</source>
            <translation>Suchen</translation>
        </message>
    </context>
    <context>
        <name>GoToLineDialog</name>
        <message>
            <source>Go to Line</source>
            <translation>Gehe zu Zeile</translation>
        </message>
        <message>
            <source>&amp;Go to</source>
            <translation>&amp;Gehe zu</translation>
        </message>
        <message>
            <source>&amp;Line number (1 - %1)</source>
            <translation>&amp;Zeilennummer (1 – %1)</translation>
        </message>
        <message>
            <source>The text has 1 line</source>
            <translation>Der Text hat 1 Zeile</translation>
        </message>
        <message>
            <source>The text has %1 lines</source>
            <translation>Der Text hat %1 Zeilen</translation>
        </message>
    </context>
    <context>
        <name>GroupedNumber</name>
        <message>
            <source>en_US</source>
            <comment>the locale whose digit grouping goes with these texts</comment>
            <translation>de_DE</translation>
        </message>
    </context>
    <context>
        <name>PanePrint</name>
        <message>
            <source>&amp;Print ...</source>
            <translation>&amp;Drucken …</translation>
        </message>
        <message>
            <source>Print Pre&amp;view</source>
            <translation>Druck&amp;vorschau</translation>
        </message>
        <message>
            <source>Printing ...</source>
            <translation>Wird gedruckt …</translation>
        </message>
    </context>
    <context>
        <name>PaneSearch</name>
        <message>
            <source>1 match</source>
            <translation>1 Treffer</translation>
        </message>
        <message>
            <source>%1 matches</source>
            <translation>%1 Treffer</translation>
        </message>
        <message>
            <source>&amp;Find...</source>
            <translation>&amp;Suchen …</translation>
        </message>
        <message>
            <source>R&amp;eplace...</source>
            <translation>Erse&amp;tzen …</translation>
        </message>
        <message>
            <source>&amp;Go to Line...</source>
            <translation>Gehe &amp;zu Zeile …</translation>
        </message>
        <message>
            <source> (at character %1)</source>
            <translation> (bei Zeichen %1)</translation>
        </message>
        <message>
            <source>No match</source>
            <translation>Kein Treffer</translation>
        </message>
        <message>
            <source>Searching ...</source>
            <translation>Wird gesucht …</translation>
        </message>
        <message>
            <source>Wrapped to the end</source>
            <translation>Am Ende fortgesetzt</translation>
        </message>
        <message>
            <source>Wrapped to the start</source>
            <translation>Am Anfang fortgesetzt</translation>
        </message>
        <message>
            <source>Replacing ...</source>
            <translation>Wird ersetzt …</translation>
        </message>
        <message>
            <source>Replaced %1</source>
            <translation>%1 ersetzt</translation>
        </message>
        <message>
            <source>1 of 1 match</source>
            <translation>1 von 1 Treffer</translation>
        </message>
        <message>
            <source>%1 of %2 matches</source>
            <translation>%1 von %2 Treffern</translation>
        </message>
        <message>
            <source>There is no selection</source>
            <translation>Es ist nichts ausgewählt</translation>
        </message>
    </context>
    <context>
        <name>PrintText</name>
        <message>
            <source>page %1 of %2</source>
            <translation>Seite %1 von %2</translation>
        </message>
    </context>
    <context>
        <name>SearchErrorText</name>
        <message>
            <source>match limit exceeded</source>
            <translation>Grenze der Vergleichsschritte überschritten</translation>
        </message>
        <message>
            <source>matching depth limit exceeded</source>
            <translation>Grenze der Suchtiefe überschritten</translation>
        </message>
        <message>
            <source>heap limit exceeded</source>
            <translation>Speichergrenze überschritten</translation>
        </message>
        <message>
            <source>JIT stack limit reached</source>
            <translation>Stapelgrenze erreicht</translation>
        </message>
        <message>
            <source>no more memory</source>
            <translation>kein Speicher mehr frei</translation>
        </message>
        <message>
            <source>\x needs two hex digits</source>
            <translation>\x braucht zwei Hexadezimalziffern</translation>
        </message>
        <message>
            <source>\u needs four hex digits</source>
            <translation>\u braucht vier Hexadezimalziffern</translation>
        </message>
        <message>
            <source>\u%1 is no character</source>
            <translation>\u%1 ist kein Zeichen</translation>
        </message>
        <message>
            <source>The pattern has no group %1</source>
            <translation>Das Suchmuster hat keine Gruppe %1</translation>
        </message>
        <message>
            <source>${ without its }</source>
            <translation>${ ohne schließende }</translation>
        </message>
        <message>
            <source>The pattern has no group named %1</source>
            <translation>Das Suchmuster hat keine Gruppe namens %1</translation>
        </message>
        <message>
            <source>\ at end of pattern</source>
            <translation>\ am Ende des Suchmusters</translation>
        </message>
        <message>
            <source>unrecognized character follows \</source>
            <translation>Unbekanntes Zeichen nach \</translation>
        </message>
        <message>
            <source>numbers out of order in {} quantifier</source>
            <translation>Zahlen in falscher Reihenfolge im Quantor {}</translation>
        </message>
        <message>
            <source>number too big in {} quantifier</source>
            <translation>Zahl im Quantor {} ist zu groß</translation>
        </message>
        <message>
            <source>quantifier does not follow a repeatable item</source>
            <translation>Vor dem Quantor steht nichts Wiederholbares</translation>
        </message>
        <message>
            <source>missing terminating ] for character class</source>
            <translation>Die schließende ] der Zeichenklasse fehlt</translation>
        </message>
        <message>
            <source>range out of order in character class</source>
            <translation>Bereich in falscher Reihenfolge in der Zeichenklasse</translation>
        </message>
        <message>
            <source>unknown POSIX class name</source>
            <translation>Unbekannter Name einer POSIX-Klasse</translation>
        </message>
        <message>
            <source>missing closing parenthesis</source>
            <translation>Die schließende Klammer fehlt</translation>
        </message>
        <message>
            <source>unmatched closing parenthesis</source>
            <translation>Schließende Klammer ohne öffnende</translation>
        </message>
        <message>
            <source>unrecognized character after (? or (?-</source>
            <translation>Unbekanntes Zeichen nach (? oder (?-</translation>
        </message>
        <message>
            <source>reference to non-existent subpattern</source>
            <translation>Verweis auf eine Gruppe, die es nicht gibt</translation>
        </message>
        <message>
            <source>lookbehind assertion is not fixed length</source>
            <translation>Die Rückschau (Lookbehind) hat keine feste Länge</translation>
        </message>
        <message>
            <source>subpattern name expected</source>
            <translation>Name der Gruppe erwartet</translation>
        </message>
        <message>
            <source>two named subpatterns have the same name</source>
            <translation>Zwei benannte Gruppen haben denselben Namen</translation>
        </message>
        <message>
            <source>character code point value in \x{} or \o{} is too large</source>
            <translation>Der Codepunkt in \x{} oder \o{} ist zu groß</translation>
        </message>
        <message>
            <source>parentheses are too deeply nested</source>
            <translation>Die Klammern sind zu tief verschachtelt</translation>
        </message>
        <message>
            <source>regular expression is too large</source>
            <translation>Der reguläre Ausdruck ist zu groß</translation>
        </message>
        <message>
            <source>The regular expression is too complex for this text (%1)</source>
            <translation>Der reguläre Ausdruck ist für diesen Text zu aufwendig (%1)</translation>
        </message>
    </context>
    <context>
        <name>TextPane</name>
        <message>
            <source>text pane</source>
            <translation>Textbereich</translation>
        </message>
        <message>
            <source>Read as %1; the text looks like %2</source>
            <translation>Gelesen als %1; der Text sieht nach %2 aus</translation>
        </message>
        <message>
            <source>Read as %1</source>
            <translation>Gelesen als %1</translation>
        </message>
    </context>
    <context>
        <name>TextPaneMenu</name>
        <message>
            <source>Select &amp;All</source>
            <translation>Alles aus&amp;wählen</translation>
        </message>
    </context>
    <context>
        <name>UnfinishedSaves</name>
        <message>
            <source>The last save of %1 did not finish. Its complete text is in %2.</source>
            <translation>Das letzte Speichern von %1 wurde nicht abgeschlossen. Der vollständige Text steht in %2.</translation>
        </message>
    </context>
    <context>
        <name>UnheldCharacter</name>
        <message>
            <source>The character %1 is not in the character set %2.</source>
            <translation>Das Zeichen %1 ist im Zeichensatz %2 nicht enthalten.</translation>
        </message>
        <message>
            <source>The character “%1” (%2) is not in the character set %3.</source>
            <translation>Das Zeichen „%1“ (%2) ist im Zeichensatz %3 nicht enthalten.</translation>
        </message>
    </context>
</TS>
