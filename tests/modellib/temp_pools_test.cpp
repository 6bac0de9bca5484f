// Temporary pools and the array core: allocation, mark and restore, the
// rewinds, capacity and count checks, subscript lists and shape functions.
#include <cstring>
#include <utility>

#include "array_test_support.h"
#include "block/block_methods.h"
#include "core/console.h"
#include "fake_model.h"
#include "host_block.h"

namespace {

using PoolTest = ArrayTest;

// Compares tops and marks together, so a field added to TempPoolState is covered without a change
// here. Padding bytes, if the struct had any, would count too.
bool sameState(const TempPoolState& a, const TempPoolState& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(PoolTest, AllocationsBumpAndResetRewindsEveryPool)
{
    EXPECT_EQ(tempAllocReal(5), realPool);
    EXPECT_EQ(tempAllocReal(1), realPool + 5);
    // A request for nothing still returns the current top, 5 + 1 = 6 elements into the pool.
    EXPECT_EQ(tempAllocReal(0), realPool + 6);
    EXPECT_EQ(tempAllocInteger(3), integerPool);
    EXPECT_EQ(tempAllocDims(2), dimsPool);
    EXPECT_EQ(tempAllocStringPtr(4), stringPointerPool);
    // The string buffer's top lives outside TempPoolState, so it is moved by hand to show that the
    // reset rewinds it as well.
    stringBufferTop += 7;  // as the run-time string functions do
    // Moves the marks away from the base, so the comparison after the reset covers marks as well
    // as tops.
    tempPoolMark();

    tempPoolsReset();
    EXPECT_TRUE(sameState(tempPoolState, tempPoolBaseState));
    EXPECT_EQ(stringBufferTop, stringBuffer);
    EXPECT_EQ(tempAllocReal(1), realPool);
    EXPECT_EQ(tempAllocInteger(1), integerPool);
    EXPECT_EQ(tempAllocDims(1), dimsPool);
    EXPECT_EQ(tempAllocStringPtr(1), stringPointerPool);
}

TEST_F(PoolTest, MarkAndRestoreNestAndLeaveTheStringBuffer)
{
    tempAllocReal(3);
    tempAllocDims(1);
    const TempPoolState before = tempPoolState;

    // The returned state is the one from before the call; only afterwards do the marks move up to
    // the tops. That is what lets a restore bring back the outer marks.
    TempPoolState s1 = tempPoolMark();
    EXPECT_TRUE(sameState(s1, before));
    EXPECT_EQ(tempPoolState.realMark, tempPoolState.realTop);
    EXPECT_EQ(tempPoolState.integerMark, tempPoolState.integerTop);
    EXPECT_EQ(tempPoolState.dimsMark, tempPoolState.dimsTop);
    EXPECT_EQ(tempPoolState.stringPointerMark, tempPoolState.stringPointerTop);
    tempAllocReal(10);
    tempAllocInteger(2);
    tempAllocStringPtr(1);
    // Raised between the two marks and expected unchanged after both restores.
    char* stringTop = ++stringBufferTop;
    TempPoolState s2 = tempPoolMark();
    // Has the same tops as s2 but the newer marks, so it can tell a full restore from one that
    // rewinds the tops only.
    const TempPoolState inner = tempPoolState;
    tempAllocReal(4);
    tempAllocDims(3);

    tempPoolRestore(s2);
    EXPECT_TRUE(sameState(tempPoolState, s2));
    EXPECT_FALSE(sameState(tempPoolState, inner));  // the marks of s1 are back
    // The states are restored in the reverse order of the marks, which ends at the state before
    // the first one.
    tempPoolRestore(s1);
    EXPECT_TRUE(sameState(tempPoolState, before));
    EXPECT_EQ(stringBufferTop, stringTop);
}

TEST_F(PoolTest, ReleaseRewindsTopsToTheMarks)
{
    tempAllocReal(2);
    tempPoolMark();
    // Taken after the mark, when tops and marks are equal; this is the state a release must return
    // to.
    const TempPoolState marked = tempPoolState;
    tempAllocReal(8);
    tempAllocInteger(8);
    tempAllocDims(8);
    tempAllocStringPtr(8);
    // Takes no saved state: it rewinds to the current marks and leaves those in place, so it
    // doesn't undo the mark itself.
    tempPoolRelease();
    EXPECT_TRUE(sameState(tempPoolState, marked));
}

// One row per pool, so the same capacity checks run on all four. The top is returned as const
// void* because the element types differ.
struct PoolCase {
    const char* message;
    int capacity;
    void (*alloc)(int n);
    const void* (*top)();
};

const PoolCase kPoolCases[] = {
    {"Temporary storage for Real arrays is exhausted.", kRealPoolCapacity,
     [](int n) { tempAllocReal(n); }, [] { return (const void*)tempPoolState.realTop; }},
    {"Temporary storage for Integer arrays is exhausted.", kIntegerPoolCapacity,
     [](int n) { tempAllocInteger(n); }, [] { return (const void*)tempPoolState.integerTop; }},
    {"Temporary storage for array sizes is exhausted.", kDimsPoolCapacity,
     [](int n) { tempAllocDims(n); }, [] { return (const void*)tempPoolState.dimsTop; }},
    {"Temporary storage for String array elements is exhausted.", kStringPointerPoolCapacity,
     [](int n) { tempAllocStringPtr(n); },
     [] { return (const void*)tempPoolState.stringPointerTop; }},
};

TEST_F(PoolTest, EveryPoolHoldsItsCapacityAndRejectsMore)
{
    for (const PoolCase& c : kPoolCases) {
        tempPoolsReset();
        const void* start = c.top();
        // The whole capacity is granted in a single request; after that even one more element is
        // refused.
        EXPECT_EQ(trapMessage([&] { c.alloc(c.capacity); }), "(no trap)") << c.message;
        const void* full = c.top();
        EXPECT_NE(full, start);
        EXPECT_EQ(trapMessage([&] { c.alloc(1); }), c.message);
        EXPECT_EQ(c.top(), full);
        // Exhaustion also leaves its code in runtimeErrorCode, not just a message.
        EXPECT_EQ(runtimeErrorCode, ErrorFailed);

        tempPoolsReset();
        c.alloc(7);
        const void* partly = c.top();
        // One element too many: 7 + (capacity - 6) = capacity + 1. The refused request must not
        // take the part that would fit.
        EXPECT_EQ(trapMessage([&] { c.alloc(c.capacity - 6); }), c.message);
        EXPECT_EQ(c.top(), partly);
        // A negative count has its own message and may not move the top backwards.
        EXPECT_EQ(trapMessage([&] { c.alloc(-1); }), "Negative size or count in an array operation.");
        EXPECT_EQ(c.top(), partly);
    }
}

TEST_F(PoolTest, ConstructorsRejectNegativeAndOversizedShapes)
{
    const TempPoolState before = tempPoolState;
    const char* negative = "Negative size or count in an array operation.";
    EXPECT_EQ(trapMessage([] { realArrayCreateVector(-1); }), negative);
    // Two negative sizes multiply to 6, so the sizes have to be checked one by one and not through
    // their product. In the next case a zero size would hide the -1 in the same way.
    EXPECT_EQ(trapMessage([] { realArrayCreateMatrix(-2, -3); }), negative);  // product positive
    EXPECT_EQ(trapMessage([] { realArrayCreateV(3, 0, -1, 4); }), negative);  // product zero
    // Here the number of dimensions itself is negative, with no sizes following.
    EXPECT_EQ(trapMessage([] { realArrayCreateV(-1); }), negative);
    EXPECT_EQ(trapMessage([] { realArrayFill(1.0, 2, 3, -3); }), negative);
    EXPECT_EQ(trapMessage([] { realArrayScalarToArray(1.0, -2); }), negative);
    EXPECT_EQ(trapMessage([] { realArrayConstruct(-1); }), negative);
    // Sizes whose product overflows int32 are reported as exhausted storage.
    EXPECT_EQ(trapMessage([] { realArrayCreateMatrix(65536, 65536); }),
              "Temporary storage for Real arrays is exhausted.");
    EXPECT_EQ(trapMessage([] { realArrayCreateMatrix(224, 224); }),  // 50176 > 50000
              "Temporary storage for Real arrays is exhausted.");
    // Only the top of the Real pool is compared; nothing is claimed about the sizes pool after the
    // failed calls.
    EXPECT_EQ(tempPoolState.realTop, before.realTop);
    // 200 * 250 = 50000 fills the pool exactly, which also shows that the failures above took no
    // elements.
    EXPECT_EQ(trapMessage([] { realArrayCreateMatrix(200, 250); }), "(no trap)");
    EXPECT_EQ(tempPoolState.realTop, realPool + kRealPoolCapacity);
}

TEST_F(PoolTest, CountsShapesAndLinearPositions)
{
    int sizes023[] = {3, 0, 2}, sizes234[] = {2, 3, 4}, sizes23[] = {2, 3}, sizes32[] = {3, 2},
        sizes6[] = {6};
    double x[24] = {};
    // Without dimensions the product is empty, so a scalar counts as one element and its null
    // sizes are not needed.
    EXPECT_EQ(realArrayCount(RealArray{0, nullptr, x}), 1);
    EXPECT_EQ(realArrayCount(RealArray{3, sizes023, x}), 0);
    EXPECT_EQ(realArrayCount(RealArray{3, sizes234, x}), 24);
    double y[6] = {1, 2, 3, 4, 5, 6};
    // Both hold 6 elements; the sizes have to agree in order, not just in product.
    EXPECT_EQ(realArraySameDims(RealArray{2, sizes23, x}, RealArray{2, sizes32, x}), 0);
    EXPECT_EQ(realArraySameDims(RealArray{2, sizes23, x}, RealArray{2, sizes23, y}), 1);
    EXPECT_EQ(realArraySameDims(RealArray{1, sizes6, x}, RealArray{2, sizes23, x}), 0);

    // arrayLinearIndex takes a va_list, which only a variadic function can supply, hence this
    // wrapper.
    struct Linear {
        static int32_t at(int ndims, const int* dims, ...)
        {
            va_list ap;
            va_start(ap, dims);
            int32_t p = arrayLinearIndex(ndims, dims, ap);
            va_end(ap);
            return p;
        }
    };
    int sizes45[] = {4, 5};
    // Subscripts count from 1 and the last one runs fastest: (2 - 1) * 5 + (3 - 1) = 7.
    EXPECT_EQ(Linear::at(2, sizes45, 2, 3), 7);
    // ((1 * 3) + 2) * 4 + 3 = 23, the last of the 24 elements.
    EXPECT_EQ(Linear::at(3, sizes234, 2, 3, 4), 23);
    EXPECT_EQ(Linear::at(0, sizes234), 0);
}

// The named parameter is there only because va_start needs one. The result is the shared
// arrayIndexTable, not a copy for the caller.
ArrayIndexItem* collect(int unused, ...)
{
    va_list ap;
    va_start(ap, unused);
    ArrayIndexItem* items = arrayCollectIndexSpec(ap);
    va_end(ap);
    return items;
}

TEST_F(PoolTest, SubscriptListsAreCollectedAsItems)
{
    int vdims[] = {2};
    int vdata[] = {3, 1};
    IntegerArray v{1, vdims, vdata};
    ArrayIndexItem* t = nullptr;
    EXPECT_EQ(trapMessage([&] {
                  t = collect(0, IndexRange, 2, 5, IndexScalar, 3, IndexRangeStep, 3, -1, 1,
                              IndexVector, v, IndexAll, IndexEnd);
              }),
              "(no trap)");
    ASSERT_EQ(t, arrayIndexTable);
    EXPECT_EQ(t[0].tag, IndexRange);
    EXPECT_EQ(t[0].a, 2);
    // A plain range is given as start and stop but stored as start, step and stop, with step 1
    // filled in, so both kinds of range have the same layout.
    EXPECT_EQ(t[0].b, 1);
    EXPECT_EQ(t[0].c, 5);
    EXPECT_EQ(t[1].tag, IndexScalar);
    EXPECT_EQ(t[1].a, 3);
    EXPECT_EQ(t[2].tag, IndexRangeStep);
    EXPECT_EQ(t[2].a, 3);
    EXPECT_EQ(t[2].b, -1);
    EXPECT_EQ(t[2].c, 1);
    EXPECT_EQ(t[3].tag, IndexVector);
    EXPECT_EQ(t[3].a, 1);
    // The vector travels through the argument list as a whole struct, and its item refers to the
    // caller's sizes and data instead of copying them.
    EXPECT_EQ(t[3].vector.dims, vdims);  // full pointers, not 32-bit words
    EXPECT_EQ(t[3].vector.data, vdata);
    EXPECT_EQ(t[4].tag, IndexAll);
    // The end marker is stored too, so a reader of the table can stop at it.
    EXPECT_EQ(t[5].tag, IndexEnd);
}

// realArraySlice of an array with 99 dimensions of size 1 through a list
// of n IndexAll items.
template <std::size_t... I>
void sliceWithScalars(RealArray a, std::index_sequence<I...>)
{
    // The comma expression drops each index and keeps IndexAll, so a sequence of n numbers becomes
    // n items before the end marker.
    realArraySlice(a, ((void)I, IndexAll)..., IndexEnd);
}

TEST_F(PoolTest, SubscriptListsLongerThanTheTableOrWithUnknownTagsAreRejected)
{
    // With all sizes 1 the array has a single element, so one double is enough as data whatever
    // the number of dimensions.
    int ones[100];
    for (int& d : ones) d = 1;
    double one = 42.0;
    RealArray a99{99, ones, &one};
    EXPECT_EQ(trapMessage([&] { sliceWithScalars(a99, std::make_index_sequence<99>()); }),
              "(no trap)");
    // One item more than the table takes; the list is refused for its length.
    EXPECT_EQ(trapMessage([&] { sliceWithScalars(a99, std::make_index_sequence<100>()); }),
              "Array subscript list has more than 99 items.");
    EXPECT_EQ(trapMessage([] { collect(0, IndexAll, 9, IndexEnd); }),
              "Unknown item in an array subscript list.");
    EXPECT_EQ(trapMessage([] { collect(0, -1, IndexEnd); }),
              "Unknown item in an array subscript list.");
}

// The driver rewinds the pools when it catches an error-trap jump, and every
// initialisation rewinds them.
int allocationsPerPass = 0;
// These globals are how a test steers the script, which is a plain function and receives nothing
// of the test's own.
bool trapInPass = false;

// Allocates before it traps, so the storage is still taken when the error leaves the evaluation.
void allocatingScript(FakeArgs*)
{
    tempAllocReal(allocationsPerPass);
    if (trapInPass) errorTrap("scripted failure");
}

// Stops short of the first HostOutputs call, so a test can change the pools or the script's
// settings before the model is first evaluated.
struct FakeBlock {
    TestHost host;
    explicit FakeBlock()
    {
        fakeModelReset(0, 0, 1, 0, 0, 0);
        fakeModel.script = allocatingScript;
        host.initializeSizes(0, 0);
        host.call(HostInitializeConditions);
        host.at(0.0, 1);
    }
};

TEST_F(PoolTest, TheDriverRewindsThePoolsAfterAnUnwoundEvaluation)
{
    ConsoleCapture console;
    allocationsPerPass = 0;
    trapInPass = false;
    FakeBlock block;
    block.host.call(HostOutputs);  // initialisation and first evaluation
    ASSERT_EQ(block.host.record.errorStatus, nullptr);

    // Each failing evaluation leaves 30000 doubles behind unless the driver
    // rewinds: the second would then exhaust the pool.
    allocationsPerPass = 30000;
    trapInPass = true;
    for (int k = 0; k < 3; ++k) {
        // Cleared so that the status checked below can only come from this pass.
        block.host.record.errorStatus = nullptr;
        block.host.at(0.1 * (k + 1), 0);
        block.host.call(HostOutputs);
        EXPECT_NE(block.host.record.errorStatus, nullptr);
        // The rewind has to happen within the failing call itself, not at the start of the next
        // one.
        EXPECT_EQ(tempPoolState.realTop, realPool) << k;
    }
    std::string text = console.take();
    // An exhausted pool would set the error status too, so only the text can tell it from the
    // scripted failure. Without the rewind, the second pass would need 60000 of 50000 elements.
    EXPECT_EQ(text.find("exhausted"), std::string::npos) << text;
    trapInPass = false;
    allocationsPerPass = 0;
}

TEST_F(PoolTest, InitialisationRewindsThePools)
{
    ConsoleCapture console;
    allocationsPerPass = 0;
    trapInPass = false;
    FakeBlock block;
    // Takes storage and moves the marks after the block is set up but before its first evaluation,
    // so a rewind that missed either would be noticed.
    tempAllocReal(100);
    tempAllocDims(3);
    tempPoolMark();
    block.host.call(HostOutputs);  // initialises: the model itself never rewinds here
    ASSERT_EQ(block.host.record.errorStatus, nullptr);
    EXPECT_TRUE(sameState(tempPoolState, tempPoolBaseState));
}

}  // namespace
