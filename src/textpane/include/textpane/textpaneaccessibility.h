#pragma once

// Makes QAccessible answer for every TextPane with the pane's own accessible text, whose
// positions are UTF-16 units of the decoded text. Called once before the first pane is made,
// since assistive tools make and keep a widget's interface at the first news of it; calling it
// again changes nothing.
void installTextPaneAccessibility();
