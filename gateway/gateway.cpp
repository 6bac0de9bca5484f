// The block library's gateway: the one entry the host calls. It checks that
// the block carries this library's name and that the record still has the
// sizes the block declared, then dispatches the method flag.
#include <cstring>

#include "block/block_methods.h"
#include "host_block.h"
#include "block/model_binding.h"

namespace {

// Compared with strcmp, so the block's name must match exactly, including case.
const char* const kLibraryName = "Plovix";

// errorStatus keeps a bare pointer to the text. These are literals, so they outlive the call and
// last as long as the library stays loaded.
const char* const kStatusWrongName =
    "S-function library \"Plovix\" does not match the name of the block.";
const char* const kStatusWrongRecord =
    "Error encountered in S-function MEX file: the block record does not have the sizes the "
    "block declared.";
const char* const kStatusUnknownMethod = "Error encountered in S-function MEX file: unknown method.";

// The record must carry the sizes the block declares now, and every vector
// the method uses.
bool recordFits(const HostBlock* block, int method)
{
    // Fetched again on each check, so a record sized for other dimensions is turned away before a
    // method indexes its vectors.
    ModelSizes s = fetchModelSizes();
    const HostBlockSizes& d = block->sizes;
    // Two crossings per relation and one more: 3 relations need 7. The count is at least 1 even
    // without relations, which is why the zero-crossing case below requires its vector
    // unconditionally.
    if (d.numContinuousStates != s.numStates || d.numOutputs != s.numOutputs ||
        d.numInputs != s.numInputs || d.numRealWork != realWorkLength(s) ||
        d.numNonsampledZeroCrossings != 2 * s.numRelations + 1)
        return false;
    bool needsWork = method == HostOutputs || method == HostUpdate || method == HostDerivatives ||
                     method == HostZeroCrossings || method == HostTerminate;
    if (needsWork && !block->realWork) return false;
    // A vector of length zero may be null, as an empty std::vector's data() can be. Pointers are
    // required just where there are elements to reach.
    bool states = s.numStates > 0, inputs = s.numInputs > 0;
    switch (method) {
    case HostInitializeConditions: return !states || block->continuousStates;
    case HostOutputs:
        return (!states || block->continuousStates) && (!inputs || block->inputs) &&
               (s.numOutputs == 0 || block->outputs);
    case HostUpdate: return (!states || block->continuousStates) && (!inputs || block->inputs);
    case HostDerivatives:
        return (!states || (block->continuousStates && block->derivatives)) &&
               (!inputs || block->inputs);
    case HostZeroCrossings:
        return block->nonsampledZeroCrossings && (!states || block->continuousStates) &&
               (!inputs || block->inputs);
    // Terminate needs nothing beyond the work vector tested above. Unknown methods pass here too,
    // so that the dispatch can report them by their own message.
    default: return true;
    }
}

}  // namespace

PLOVIX_EXPORT void mexFunction(int method, HostBlock* block)
{
    // Without a record there is nowhere to put a status, so the call returns silently.
    if (!block) return;
    if (!block->blockName || std::strcmp(block->blockName, kLibraryName) != 0) {
        block->errorStatus = kStatusWrongName;
        return;
    }
    // The two opening methods skip the check, because the sizes it compares against are not in the
    // record until InitializeSizes has declared them.
    if (method != HostInitializeSizes && method != HostInitializeSampleTimes &&
        !recordFits(block, method)) {
        block->errorStatus = kStatusWrongRecord;
        return;
    }
    switch (method) {
    case HostInitializeSizes: mdlInitializeSizes(block); break;
    case HostInitializeSampleTimes: mdlInitializeSampleTimes(block); break;
    // The vectors are handed over from the record itself, so the methods read and write the host's
    // memory directly.
    case HostInitializeConditions: mdlInitializeConditions(block->continuousStates, block); break;
    case HostOutputs:
        mdlOutputs(block->outputs, block->continuousStates, block->inputs, block, 0);
        break;
    case HostUpdate: mdlUpdate(block->continuousStates, block->inputs, block, 0); break;
    case HostDerivatives:
        mdlDerivatives(block->derivatives, block->continuousStates, block->inputs, block, 0);
        break;
    case HostZeroCrossings: mdlZeroCrossings(block); break;
    case HostTerminate: mdlTerminate(block); break;
    default: block->errorStatus = kStatusUnknownMethod; break;
    }
}
