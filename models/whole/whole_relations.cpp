// Relation sites of the whole model.
#include "whole_relations.h"

#include "whole_memory.h"

namespace whole {

// Pairs each relation's readable condition with its difference form, left side minus right side,
// and a flag that is 1 for a "<" relation and 0 for a ">" one. A row's position is its relation
// number, so the order must agree with the formulas in namespace Rel: toohigh(2) gives 17 + 2 * (3
// - 2) = 19, the row that tests System.Vload[2] against the upper half of its band. Moving a row
// would attach its texts and flag to another relation number. The array size comes from
// NumRelations, so one row too many fails to compile, while a missing row shifts those after it.
constinit const RelationText relationTexts[NumRelations + 1] = {
    {"", "", 0},
    {"time-pre(Controller.TapCon.timer[3]) < Controller.TapCon.Delay[3]",
     "(time-pre(Controller.TapCon.timer[3]))-(Controller.TapCon.Delay[3])", 1},
    {"time-Controller.TapCon.timer[3] > Controller.TapCon.Delay[3]",
     "(time-Controller.TapCon.timer[3])-(Controller.TapCon.Delay[3])", 0},
    {"time-Controller.TapCon.timer[3] < Controller.TapCon.Delay[3]+Controller.TapCon.MechDelay[3]",
     "(time-Controller.TapCon.timer[3])-(Controller.TapCon.Delay[3]+Controller.TapCon.MechDelay[3])",
     1},
    {"time-pre(Controller.TapCon.timer[2]) < Controller.TapCon.Delay[2]",
     "(time-pre(Controller.TapCon.timer[2]))-(Controller.TapCon.Delay[2])", 1},
    {"time-Controller.TapCon.timer[2] > Controller.TapCon.Delay[2]",
     "(time-Controller.TapCon.timer[2])-(Controller.TapCon.Delay[2])", 0},
    {"time-Controller.TapCon.timer[2] < Controller.TapCon.Delay[2]+Controller.TapCon.MechDelay[2]",
     "(time-Controller.TapCon.timer[2])-(Controller.TapCon.Delay[2]+Controller.TapCon.MechDelay[2])",
     1},
    {"time-pre(Controller.TapCon.timer[1]) < Controller.TapCon.Delay[1]",
     "(time-pre(Controller.TapCon.timer[1]))-(Controller.TapCon.Delay[1])", 1},
    {"time-Controller.TapCon.timer[1] > Controller.TapCon.Delay[1]",
     "(time-Controller.TapCon.timer[1])-(Controller.TapCon.Delay[1])", 0},
    {"time-Controller.TapCon.timer[1] < Controller.TapCon.Delay[1]+Controller.TapCon.MechDelay[1]",
     "(time-Controller.TapCon.timer[1])-(Controller.TapCon.Delay[1]+Controller.TapCon.MechDelay[1])",
     1},
    {"Controller.Efd[2] > Controller.Efmax[2]", "(Controller.Efd[2])-(Controller.Efmax[2])", 0},
    {"System.Vgen[2] > Controller.GenVref[2]", "(System.Vgen[2])-(Controller.GenVref[2])", 0},
    {"Controller.Efd[1] > Controller.Efmax[1]", "(Controller.Efd[1])-(Controller.Efmax[1])", 0},
    {"System.Vgen[1] > Controller.GenVref[1]", "(System.Vgen[1])-(Controller.GenVref[1])", 0},
    {"time-Controller.TapCon.timer[1] > Controller.TapCon.Delay[1]+Controller.TapCon.MechDelay[1]",
     "(time-Controller.TapCon.timer[1])-(Controller.TapCon.Delay[1]+Controller.TapCon.MechDelay[1])",
     0},
    {"time-Controller.TapCon.timer[2] > Controller.TapCon.Delay[2]+Controller.TapCon.MechDelay[2]",
     "(time-Controller.TapCon.timer[2])-(Controller.TapCon.Delay[2]+Controller.TapCon.MechDelay[2])",
     0},
    {"time-Controller.TapCon.timer[3] > Controller.TapCon.Delay[3]+Controller.TapCon.MechDelay[3]",
     "(time-Controller.TapCon.timer[3])-(Controller.TapCon.Delay[3]+Controller.TapCon.MechDelay[3])",
     0},
    {"System.Vload[3]-TapVref[3] > 0.5*Controller.TapCon.DB[3]",
     "(System.Vload[3]-TapVref[3])-(0.5*Controller.TapCon.DB[3])", 0},
    {"System.Vload[3]-TapVref[3] < (-0.5)*Controller.TapCon.DB[3]",
     "(System.Vload[3]-TapVref[3])-((-0.5)*Controller.TapCon.DB[3])", 1},
    {"System.Vload[2]-TapVref[2] > 0.5*Controller.TapCon.DB[2]",
     "(System.Vload[2]-TapVref[2])-(0.5*Controller.TapCon.DB[2])", 0},
    {"System.Vload[2]-TapVref[2] < (-0.5)*Controller.TapCon.DB[2]",
     "(System.Vload[2]-TapVref[2])-((-0.5)*Controller.TapCon.DB[2])", 1},
    {"System.Vload[1]-TapVref[1] > 0.5*Controller.TapCon.DB[1]",
     "(System.Vload[1]-TapVref[1])-(0.5*Controller.TapCon.DB[1])", 0},
    {"System.Vload[1]-TapVref[1] < (-0.5)*Controller.TapCon.DB[1]",
     "(System.Vload[1]-TapVref[1])-((-0.5)*Controller.TapCon.DB[1])", 1},
};

}  // namespace whole
