// The 22 relations of the whole model: their texts and the site at which the
// equations evaluate them.
#pragma once

#include "whole_slots.h"

namespace whole {

struct RelationText {
    const char* expression;  // the relation's source text
    const char* crossing;    // the text of its crossing value
    int lessThan;            // 1 for "<", 0 for ">"
};

// Entry i (1..NumRelations); entry 0 is empty.
extern const RelationText relationTexts[NumRelations + 1];

// Relation site: `value` is the crossing value (left side minus right side).
// Stores it, re-decides the relation in an event phase, writes both crossings
// of relation i as value minus offset, sets its evaluated mark, and returns
// its truth value. Outside an event phase the stored result is returned.
bool relationSite(double* crossings, int i, double value);

}  // namespace whole
