// The 22 relations of the whole model: their texts and the site at which the
// equations evaluate them.
#pragma once

#include "common/relation_site.h"
#include "whole_memory.h"
#include "whole_slots.h"

namespace whole {

using common::RelationText;

// Entry i (1..NumRelations); entry 0 is empty.
extern const RelationText relationTexts[NumRelations + 1];

// The model's relations: texts and state.
inline constexpr common::RelationStore relations = {
    relationTexts,    relationResult, relationMark,          relationOffset, relationEpsilon,
    relationCrossing, NumRelations,
    {crossingHistory[0], crossingHistory[1], crossingHistory[2], crossingHistory[3]}};

// Relation site of relation i (see common::relationSite).
inline bool relationSite(double* crossings, int i, double value)
{
    return common::relationSite(relations, crossings, i, value);
}

}  // namespace whole
