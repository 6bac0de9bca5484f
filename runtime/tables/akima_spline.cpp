// Akima's 1-D and bivariate local cubic splines.
#include "akima_spline.h"

#include <cmath>

#include "core/console.h"
#include "table_registry.h"

namespace {

// The slope at a node between the chords m2 and m3, weighted by how much the
// chords beyond them change; equal halves when neither changes.
double akimaSlope(double m1, double m2, double m3, double m4)
{
    double w2 = std::fabs(m4 - m3), w3 = std::fabs(m2 - m1);
    if (w2 == 0.0 && w3 == 0.0) w2 = w3 = 1.0;
    return (w2 * m2 + w3 * m3) / (w2 + w3);
}

// The slope at the outer end of a virtual interval: the mean of the chord
// beyond it and its own chord, weighted by the reciprocal lengths a of the
// edge interval and an of the next one.
double virtualEndSlope(double beyond, double own, double a, double an)
{
    const double w2 = an * (3.0 * a + an);
    const double w1 = 2.0 * a * (a - an) + w2;
    return (w1 * beyond + w2 * own) / (w1 + w2);
}

// The cubic on [0, h] with values p0, p1 and slopes d0, d1 at its ends.
void hermiteCubic(double p0, double d0, double p1, double d1, double h, double c[4])
{
    const double s = (p1 - p0) / h;
    c[0] = p0;
    c[1] = d0;
    c[2] = (3.0 * s - 2.0 * d0 - d1) / h;
    c[3] = (d0 + d1 - 2.0 * s) / (h * h);
}

// ---------------------------------------------------------------------------
// The 1-D spline on rows lo .. hi of one column: the run of strictly
// increasing abscissae around the interval.

struct SplineColumn {
    const double* data;
    int colWise, nrow, ncol, column;
    int lo;  // row of local index 1
    double x(int r) const { return qrvTableElement(data, colWise, nrow, ncol, r + lo - 1, 1); }
    double y(int r) const { return qrvTableElement(data, colWise, nrow, ncol, r + lo - 1, column); }
};

}  // namespace

double qrvTableSplineCoefficients(double c[4], const double* data, int interval, int column,
                                  int colWise, int nrow, int ncol)
{
    SplineColumn t{data, colWise, nrow, ncol, column, 1};
    if (nrow < 2) {
        c[0] = t.y(1);
        c[1] = c[2] = c[3] = 0.0;
        return t.x(1);
    }
    const int k = interval < 2 ? 2 : (interval > nrow ? nrow : interval);
    double h = t.x(k) - t.x(k - 1);
    if (!(h > 0.0)) {
        c[0] = t.y(k);
        c[1] = c[2] = c[3] = 0.0;
        return t.x(k - 1);
    }
    // The neighbours that the spline reads, up to the nearest step.
    int lo = k - 1, hi = k;
    while (lo > 1 && lo > k - 3 && t.x(lo - 1) < t.x(lo)) --lo;
    while (hi < nrow && hi < k + 2 && t.x(hi) < t.x(hi + 1)) ++hi;
    t.lo = lo;
    const int n = hi - lo + 1, kk = k - lo + 1;
    const bool before = interval < 2;
    const bool beyond = interval > nrow;

    double s = (t.y(kk) - t.y(kk - 1)) / h;
    double hp, hn, sp, sn;
    if (n == 2) {
        hp = hn = 1.0;
        sp = sn = s;
    } else if (kk == 2) {
        hp = 1.0;
        hn = t.x(3) - t.x(2);
        sn = (t.y(3) - t.y(2)) / hn;
        sp = 2.0 * s - sn;
    } else {
        hp = t.x(kk - 1) - t.x(kk - 2);
        sp = (t.y(kk - 1) - t.y(kk - 2)) / hp;
        if (kk == n) {
            hn = 1.0;
            sn = 2.0 * s - sp;
        } else {
            hn = t.x(kk + 1) - t.x(kk);
            sn = (t.y(kk + 1) - t.y(kk)) / hn;
        }
    }
    const double spp =
        kk >= 4 ? (t.y(kk - 2) - t.y(kk - 3)) / (t.x(kk - 2) - t.x(kk - 3)) : 2.0 * sp - s;
    const double snn =
        kk <= n - 2 ? (t.y(kk + 2) - t.y(kk + 1)) / (t.x(kk + 2) - t.x(kk + 1)) : 2.0 * sn - s;

    double x0, dL, dR;
    if (before) {
        x0 = t.x(1) - hn;
        c[0] = t.y(1) - sp * hn;
        dR = akimaSlope(spp, sp, s, sn);
        dL = ((spp + sp) - (h - hn) * hn * (s - sn) / ((h + hn) * (h + hn))) / 2.0;
        h = hn;
        s = sp;
    } else if (beyond) {
        x0 = t.x(n);
        c[0] = t.y(n);
        dL = akimaSlope(sp, s, sn, snn);
        dR = ((sn + snn) - (hp - h) * hp * (sp - s) / ((hp + h) * (hp + h))) / 2.0;
        h = hp;
        s = sn;
    } else {
        x0 = t.x(kk - 1);
        c[0] = t.y(kk - 1);
        dL = akimaSlope(spp, sp, s, sn);
        dR = akimaSlope(sp, s, sn, snn);
    }
    c[1] = dL;
    c[2] = (3.0 * s - 2.0 * dL - dR) / h;
    c[3] = (dL + dR - 2.0 * s) / (h * h);
    return x0;
}

namespace {

// ---------------------------------------------------------------------------
// The bivariate spline. Grid points are indexed from 1 in each direction:
// x_g = X(g + 1), g = 1 .. LX, y_l = Y(l + 1), l = 1 .. LY, z(g, l) =
// Z(g + 1, l + 1). Interval m lies between points m and m + 1; a difference
// on an interval outside 1 .. L - 1 is extended linearly from the two
// nearest real ones (from the single one when there is only one).

// d(m) = w1 d(i1) + w2 d(i2) in terms of real intervals.
struct Extension {
    int i1, i2;
    double w1, w2;
};

Extension extension(int m, int intervals)
{
    if (intervals == 1) return {1, 1, 1.0, 0.0};
    if (m < 1) {
        const double k = 1 - m;
        return {1, 2, k + 1.0, -k};
    }
    if (m > intervals) {
        const double k = m - intervals;
        return {intervals, intervals - 1, k + 1.0, -k};
    }
    return {m, m, 1.0, 0.0};
}

struct Grid {
    const double* data;
    int colWise, nrow, ncol;
    int lx, ly;

    double x(int g) const { return qrvTableElement(data, colWise, nrow, ncol, g + 1, 1); }
    double y(int l) const { return qrvTableElement(data, colWise, nrow, ncol, 1, l + 1); }
    double z(int g, int l) const
    {
        return qrvTableElement(data, colWise, nrow, ncol, g + 1, l + 1);
    }

    // Real differences along x on row l, along y on column g, and the cross
    // difference of cell (mx, my).
    double realDx(int l, int m) const { return (z(m + 1, l) - z(m, l)) / (x(m + 1) - x(m)); }
    double realDy(int g, int m) const { return (z(g, m + 1) - z(g, m)) / (y(m + 1) - y(m)); }
    double realCross(int mx, int my) const
    {
        return (realDx(my + 1, mx) - realDx(my, mx)) / (y(my + 1) - y(my));
    }

    double dx(int l, int m) const
    {
        const Extension e = extension(m, lx - 1);
        return e.w2 == 0.0 ? realDx(l, e.i1) : e.w1 * realDx(l, e.i1) + e.w2 * realDx(l, e.i2);
    }
    double dy(int g, int m) const
    {
        const Extension e = extension(m, ly - 1);
        return e.w2 == 0.0 ? realDy(g, e.i1) : e.w1 * realDy(g, e.i1) + e.w2 * realDy(g, e.i2);
    }
    double crossAlongY(int mx, int my) const
    {
        const Extension e = extension(my, ly - 1);
        return e.w2 == 0.0 ? realCross(mx, e.i1)
                           : e.w1 * realCross(mx, e.i1) + e.w2 * realCross(mx, e.i2);
    }
    double cross(int mx, int my) const
    {
        const Extension e = extension(mx, lx - 1);
        return e.w2 == 0.0 ? crossAlongY(e.i1, my)
                           : e.w1 * crossAlongY(e.i1, my) + e.w2 * crossAlongY(e.i2, my);
    }
};

// Value and partial derivatives at a point.
struct NodeData {
    double z, zx, zy, zxy;
};

// The estimates at grid point (g, l) from the differences around it.
NodeData gridNode(const Grid& grid, int g, int l)
{
    const double a1 = grid.dx(l, g - 2), a2 = grid.dx(l, g - 1), a3 = grid.dx(l, g),
                 a4 = grid.dx(l, g + 1);
    const double b1 = grid.dy(g, l - 2), b2 = grid.dy(g, l - 1), b3 = grid.dy(g, l),
                 b4 = grid.dy(g, l + 1);
    double wx2 = std::fabs(a4 - a3), wx3 = std::fabs(a2 - a1);
    if (wx2 == 0.0 && wx3 == 0.0) wx2 = wx3 = 1.0;
    double wy2 = std::fabs(b4 - b3), wy3 = std::fabs(b2 - b1);
    if (wy2 == 0.0 && wy3 == 0.0) wy2 = wy3 = 1.0;
    NodeData node;
    node.z = grid.z(g, l);
    node.zx = (wx2 * a2 + wx3 * a3) / (wx2 + wx3);
    node.zy = (wy2 * b2 + wy3 * b3) / (wy2 + wy3);
    node.zxy = (wx2 * (wy2 * grid.cross(g - 1, l - 1) + wy3 * grid.cross(g - 1, l)) +
                wx3 * (wy2 * grid.cross(g, l - 1) + wy3 * grid.cross(g, l))) /
               ((wx2 + wx3) * (wy2 + wy3));
    return node;
}

// The cell of one direction. Inside, both corners are grid points; outside
// (with at least three abscissae), one corner is the edge point and the
// other the outer end of a virtual interval.
struct AxisCell {
    int side;                          // -1 before the grid, 0 inside, 1 beyond
    int corner[2];                     // grid indices of the low and high corners (inside)
    int edge, next;                    // outside: the edge point and the one after it
    int cellInterval, beyondInterval;  // outside: the virtual interval and the one past it
    double low, high;                  // the cell's bounds
    double length;                     // outside: the virtual interval's length
    double aEdge, aNext;               // outside: reciprocal lengths of the edge and next intervals
};

template <typename Position>
AxisCell axisCell(int index, int points, Position position)
{
    AxisCell cell{};
    if (points == 2 || (index >= 2 && index <= points)) {
        // With two abscissae the single cell's polynomial continues outside.
        int m = index - 1;
        if (m < 1) m = 1;
        if (m > points - 1) m = points - 1;
        cell.corner[0] = m;
        cell.corner[1] = m + 1;
        cell.low = position(m);
        cell.high = position(m + 1);
        return cell;
    }
    if (index < 2) {
        cell.side = -1;
        cell.edge = 1;
        cell.next = 2;
        cell.cellInterval = 0;
        cell.beyondInterval = -1;
        cell.length = position(3) - position(2);
        cell.aEdge = 1.0 / (position(2) - position(1));
        cell.aNext = 1.0 / cell.length;
        cell.high = position(1);
        cell.low = cell.high - cell.length;
        cell.corner[0] = 0;
        cell.corner[1] = 1;
    } else {
        cell.side = 1;
        cell.edge = points;
        cell.next = points - 1;
        cell.cellInterval = points;
        cell.beyondInterval = points + 1;
        cell.length = position(points - 1) - position(points - 2);
        cell.aEdge = 1.0 / (position(points) - position(points - 1));
        cell.aNext = 1.0 / cell.length;
        cell.low = position(points);
        cell.high = cell.low + cell.length;
        cell.corner[0] = points;
        cell.corner[1] = points + 1;
    }
    return cell;
}

bool isVirtual(const AxisCell& cell, int g) { return cell.side != 0 && g != cell.edge; }

// The data at the outer corner of a virtual interval along x on grid row l.
NodeData virtualInX(const Grid& grid, const AxisCell& cx, int l)
{
    const NodeData edge = gridNode(grid, cx.edge, l);
    const NodeData next = gridNode(grid, cx.next, l);
    const double own = grid.dx(l, cx.cellInterval);
    const double beyond = grid.dx(l, cx.beyondInterval);
    NodeData node;
    node.z = edge.z + cx.side * cx.length * own;
    node.zx = virtualEndSlope(beyond, own, cx.aEdge, cx.aNext);
    node.zy = 2.0 * edge.zy - next.zy;
    node.zxy = 2.0 * edge.zxy - next.zxy;
    return node;
}

NodeData virtualInY(const Grid& grid, const AxisCell& cy, int g)
{
    const NodeData edge = gridNode(grid, g, cy.edge);
    const NodeData next = gridNode(grid, g, cy.next);
    const double own = grid.dy(g, cy.cellInterval);
    const double beyond = grid.dy(g, cy.beyondInterval);
    NodeData node;
    node.z = edge.z + cy.side * cy.length * own;
    node.zy = virtualEndSlope(beyond, own, cy.aEdge, cy.aNext);
    node.zx = 2.0 * edge.zx - next.zx;
    node.zxy = 2.0 * edge.zxy - next.zxy;
    return node;
}

NodeData cornerData(const Grid& grid, const AxisCell& cx, const AxisCell& cy, int g, int l)
{
    const bool vx = isVirtual(cx, g), vy = isVirtual(cy, l);
    if (!vx && !vy) return gridNode(grid, g, l);
    if (vx && !vy) return virtualInX(grid, cx, l);
    if (!vx) return virtualInY(grid, cy, g);
    // Outside in both inputs: the neighbours along each input, less the
    // shared edge point; the value also takes the cross difference of the
    // virtual cell, so that bilinear data continue exactly.
    const NodeData alongX = virtualInX(grid, cx, cy.edge);
    const NodeData alongY = virtualInY(grid, cy, cx.edge);
    const NodeData diagonal = gridNode(grid, cx.edge, cy.edge);
    NodeData node;
    node.z =
        alongX.z + alongY.z - diagonal.z +
        cx.side * cy.side * cx.length * cy.length * grid.cross(cx.cellInterval, cy.cellInterval);
    node.zx = alongX.zx + alongY.zx - diagonal.zx;
    node.zy = alongX.zy + alongY.zy - diagonal.zy;
    node.zxy = alongX.zxy + alongY.zxy - diagonal.zxy;
    return node;
}

}  // namespace

int qrvTableSpline2D(int row, double u1, int column, double u2, const double* data, int nrow,
                     int ncol, int colWise, double* result, int derivFlag, double du1, double du2)
{
    Grid grid{data, colWise, nrow, ncol, nrow - 1, ncol - 1};
    if (grid.lx < 2) errorTrap("Number of x values <= 1");
    if (grid.ly < 2) errorTrap("Number of y values <= 1");

    const AxisCell cx = axisCell(row - 1, grid.lx, [&](int g) { return grid.x(g); });
    const AxisCell cy = axisCell(column - 1, grid.ly, [&](int l) { return grid.y(l); });

    NodeData corner[2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            corner[a][b] = cornerData(grid, cx, cy, cx.corner[a], cy.corner[b]);

    // The bicubic fixed by the corner data: cubics in x of the values and of
    // the y-derivatives along the two cell rows, then for each power of x a
    // cubic in y through them.
    const double hx = cx.high - cx.low, hy = cy.high - cy.low;
    double rowValue[2][4], rowSlope[2][4], q[4][4];
    for (int b = 0; b < 2; ++b) {
        hermiteCubic(corner[0][b].z, corner[0][b].zx, corner[1][b].z, corner[1][b].zx, hx,
                     rowValue[b]);
        hermiteCubic(corner[0][b].zy, corner[0][b].zxy, corner[1][b].zy, corner[1][b].zxy, hx,
                     rowSlope[b]);
    }
    for (int i = 0; i < 4; ++i)
        hermiteCubic(rowValue[0][i], rowSlope[0][i], rowValue[1][i], rowSlope[1][i], hy, q[i]);

    const double dx = u1 - cx.low, dy = u2 - cy.low;
    double p[4], py[4];  // the y-cubics at dy, and their y-derivatives
    for (int i = 0; i < 4; ++i) {
        p[i] = q[i][0] + dy * (q[i][1] + dy * (q[i][2] + dy * q[i][3]));
        py[i] = q[i][1] + dy * (2.0 * q[i][2] + dy * 3.0 * q[i][3]);
    }
    if (!derivFlag) {
        *result = p[0] + dx * (p[1] + dx * (p[2] + dx * p[3]));
    } else {
        const double px = p[1] + dx * (2.0 * p[2] + dx * 3.0 * p[3]);
        const double pyTotal = py[0] + dx * (py[1] + dx * (py[2] + dx * py[3]));
        *result = px * du1 + pyTotal * du2;
    }
    return 0;
}
