// Window buffers: a profile of values along a window of unit length,
// [position, position + 1], whose position moves. The model feeds the profile
// at one end and reads it at the other (a transport delay along a pipe, for
// instance).
//
// delayInitWindow sets a buffer up as the flat profile u0 over [x0, x0 + 1]
// and returns its id (from the delay table, so identified delays and window
// buffers share its 2000 records). With direction 0, delayRead passes inRight
// through and reads the profile at the left end, position; delayWrite stores
// (position + 1, inRight) at the right end. With any other direction the roles
// of the ends swap: the profile is read at position + 1 and (position, inLeft)
// stored at the left end. Samples closer than 0.7/size to their neighbour
// replace the end sample instead of taking a slot; an end that moves back
// inside the window drops the samples beyond it; one that passes the far end
// starts the profile anew, flat at the new value. bufferSize is at least 4;
// a buffer of size s keeps s / 10 inner start points.
#pragma once

int delayInitWindow(double bufferSize, double x0, double u0);
void delayRead(double inLeft, double inRight, double position, int direction, int id,
               double* outLeft, double* outRight);
void delayWrite(double inLeft, double inRight, double position, int direction, int id);
void delayReadWrite(double inLeft, double inRight, double position, int direction, int id,
                    double* outLeft, double* outRight);
