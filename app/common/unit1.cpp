/*
 * Brackets a run of the program, filling tarnwick's shared state first and clearing three of its
 * variables last.
 */
#include "app/common/unit1.h"

#include "generator/chartable.h"
#include "storage/savefolder.h"
#include "storage/savepassword.h"

void Unit1Initialization() {
    tarnwick::loadSaveFolder();
    tarnwick::fillCharTable();
}

void Unit1Finalization() {
    tarnwick::FileDum.clear();
    tarnwick::dirinfo0.clear();
    tarnwick::dirinfo.clear();
}
