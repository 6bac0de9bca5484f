// Machine constants of the nonlinear solver.
#include "nl_constants.h"

constinit double epsmch = 2.220446049250313e-16;
constinit double giant = 1.7976931348623157e308;

int nlSolverInitConstants()
{
    epsmch = 2.220446049250313e-16;
    giant = 1.7976931348623157e308;
    return 0;
}
