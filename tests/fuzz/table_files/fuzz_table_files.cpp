// Coverage-guided fuzzing of tables read from table files of arbitrary
// bytes: registrations of every kind from the file, each of which either
// ends in the error trap or gives a table whose evaluations return, and the
// reset that follows, after which no file may stay open and nothing stay
// allocated.
//
// Input: one byte that chooses the interpolation (bit 0: spline) and the
// time tables' extrapolation (bits 1-2), then the file's bytes. The tables
// asked for are named "a", "b" and "tab".
#include <cmath>
#include <csetjmp>
#include <cstdint>

#include "fuzz_support.h"
#include "open_descriptors.h"
#include "tables/table_evaluation.h"
#include "tables/table_files.h"
#include "tables/table_registry.h"
#include "tables/time_tables.h"

// The services of the layers below the tables, as a run provides them: the
// error trap jumps back to the harness, the console prints nothing, time
// events are taken and dropped; and the block state that the delays of the
// same folder read.
int initialCall = 0;
int eventPassCounter = 0;
namespace {
std::jmp_buf trapJump;
int eventPhaseNow = 0;
}  // namespace

[[noreturn]] void errorTrap(const char*) { std::longjmp(trapJump, 1); }
void printLine(const char*) {}
void printText(const char*) {}
double getStartTime() { return 0.0; }
void registerTimeEvent(double) {}
int isEventPhase() { return eventPhaseNow; }

namespace {

using fuzz::finding;

const double kInputs[] = {-1e3, -1.0, 0.0, 0.25, 1.0, 2.5, 1e3, NAN};

// Evaluations of a registered table must return (any value).
void evaluate(int id, int nipo)
{
    double sink = 0.0;
    for (double u : kInputs) {
        if (nipo == 1) {
            sink += qrvTableValue1D(id, 2, u) + qrvTableDer1D(id, 2, u, 1.0);
        } else if (nipo == 2) {
            sink += qrvTableValue2D(id, u, -u) + qrvTableDer2D(id, u, 0.5, 1.0, -1.0);
        } else {
            eventPhaseNow = 1;
            sink += qrvTableTimeValueEvent(id, 2, u);
            eventPhaseNow = 0;
            sink += qrvTableTimeValueEvent(id, 2, u + 0.5);
            sink += qrvTableTimeValue(id, 2, u, 1);
        }
    }
    sink += qrvTableFirstAbscissa(id) + qrvTableLastAbscissa(id);
    static volatile double keep;
    keep = sink;
}

struct Request {
    int nipo;
    const char* name;
};
const Request kRequests[] = {{1, "a"}, {2, "a"}, {0, "b"}, {1, "tab"}, {2, "tab"}, {0, "tab"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int nipoType = data[0] & 1, extrapolation = (data[0] >> 1) & 3;
    static const fuzz::MemoryFile file("table-file");
    const int before = openDescriptors();
    file.fill(data + 1, size - 1);
    const char* const path = file.path;

    qrvTableReset();
    for (const Request& r : kRequests) {
        volatile int id = -1;
        if (setjmp(trapJump) == 0) {
            if (r.nipo == 0 && extrapolation <= 2)
                id = qrvTableTimeInit(0.0, 0.5, nipoType, extrapolation, r.name, path, nullptr, 0,
                                      0, 0);
            else
                id = static_cast<int>(
                    qrvTableInit(r.nipo, nipoType, r.name, path, nullptr, 0, 0, 0));
            evaluate(id, r.nipo);
        }
    }
    qrvTableReset();
    if (tableFileList || lastTableId != -1) finding("the reset left tables behind");
    if (openDescriptors() != before) finding("a file was left open");
    return 0;
}
