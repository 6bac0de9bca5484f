/*
 * Decides a model's relations in event phases and answers from the stored result between them, so
 * the equations stay on one branch while the crossing values go on changing. The caller owns the
 * arrays, and resetRelations clears them.
 */
#include "relation_site.h"

#include "block/relations.h"
#include "core/block_state.h"

namespace common {

bool relationSite(const RelationStore& r, double* crossings, int i, double value)
{
    r.crossing[i] = value;
    if (eventPhase)
        evaluateRelation(r.texts[i].expression, r.texts[i].crossing, &r.result[i], &r.offset[i],
                         &r.epsilon[i], eventEpsilon, value, initialCall, logFlags,
                         &discreteChanged, r.texts[i].lessThan, 0, r.mark[i],
                         RelationMaximumEpsilon, eventPassCounter > RelationWideningPass ? 1 : 0);
    // Read after the evaluation, which is handed the offset's address and may change it. Relation
    // 3 writes entries 4 and 5.
    const double crossing = value - r.offset[i];
    crossings[firstCrossing(i)] = crossing;
    crossings[secondCrossing(i)] = crossing;
    r.mark[i] = 1;
    return r.result[i] != 0;
}

void resetRelations(const RelationStore& r)
{
    for (int i = 0; i <= r.count; ++i) {
        r.result[i] = 0;
        r.mark[i] = 0;
        r.offset[i] = 0.0;
        r.epsilon[i] = 0.0;
        r.crossing[i] = 0.0;
    }
    for (double* row : r.crossingHistory)
        for (int i = 0; i < crossingHistoryRow(r); ++i) row[i] = 0.0;
}

}  // namespace common
