/*
 * Turns a failed Status into the MdStop exception that RunMdProgram catches.
 */
#include "md/md_stop.h"

namespace prsloom {

void StopMd(const Status& failure) { throw MdStop{"prsloom-md: " + failure.Message()}; }

}  // namespace prsloom
