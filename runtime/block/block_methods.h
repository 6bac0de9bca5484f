// The block's methods, called one at a time by the gateway.
#pragma once

#include "core/block_types.h"
#include "host_block.h"

void mdlInitializeSizes(HostBlock* block);
void mdlInitializeSampleTimes(HostBlock* block);
void mdlInitializeConditions(double* initialStates, HostBlock* block);
void mdlOutputs(double* outputs, double* states, double* inputs, HostBlock* block, int taskId);
void mdlUpdate(double* states, double* inputs, HostBlock* block, int taskId);
void mdlDerivatives(double* derivatives, double* states, double* inputs, HostBlock* block,
                    int taskId);
void mdlZeroCrossings(HostBlock* block);
void mdlTerminate(HostBlock* block);

// The block call wrapper: (re)initialises when needed, makes the demanded call
// through the event driver and turns a failure into the host's error status.
void evaluateBlock(HostBlock* block, int* demandLevel, int* levelDone, double* time,
                   double* states, double* spare5, double* inputs, double* parameters,
                   double* spare8, double* spare9, double* derivatives, double* outputs,
                   double* auxiliaries, double* crossings, double* userArea, double* spare15,
                   double* spare16, int* errorCode);

// The model's sizes as getModelSizes reports them.
ModelSizes fetchModelSizes();

// Error statuses the block hands to the host.
extern const char* const kStatusWrongX0;
extern const char* const kStatusWrongParameters;
extern const char* const kStatusSeeMessage;
