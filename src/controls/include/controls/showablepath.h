#pragma once

#include <string_view>

#include <QString>

// A path as a box shows it inside a message: exactly, whatever its bytes, and unambiguously.
// It stands in a first-strong isolate (U+2068 ... U+2069), so that neither the message's
// direction nor a right-to-left override in the name reorders the words around it. What would
// show as nothing, as something else, or act on the text is written in the notation of the
// pane's boxes between "‹" and "›": a byte that is no UTF-8 and a control character as its two
// hex digits ("‹FF›", "‹0A›"), the line and paragraph separators as "‹LS›" and "‹PS›", and
// any other invisible, unassigned or formatting character (U+202E and the other direction
// controls, spaces other than U+0020) and "‹" and "›" themselves as "‹U+202E›". Every
// character is followed by a break opportunity, so that a long path wraps instead of running
// past the box's edge.
QString showablePath(std::string_view path);
