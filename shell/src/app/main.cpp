/*
 * Entry point: passes the arguments to run, then main returns zero.
 */
#include "app/Run.h"

int main(int argc, char** argv) {
    orvane::app::run(argc, argv);
}
