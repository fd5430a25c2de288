#pragma once

class ModalBoxes;

// Tells the user, one box each, of the saves of an earlier run that did not finish, naming the
// file and the copy that holds its complete text; each is told once.
void reportUnfinishedSaves(ModalBoxes& boxes);
