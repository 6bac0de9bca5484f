// The 22 relations of the whole model: their texts and the site at which the
// equations evaluate them.
#pragma once

#include "common/relation_site.h"
#include "whole_slots.h"

namespace whole {

using common::RelationText;

// Entry i (1..NumRelations); entry 0 is empty.
extern const RelationText relationTexts[NumRelations + 1];

// The model's relations: texts and state.
extern const common::RelationStore relations;

// Relation site of relation i (see common::relationSite).
inline bool relationSite(double* crossings, int i, double value)
{
    return common::relationSite(relations, crossings, i, value);
}

}  // namespace whole
