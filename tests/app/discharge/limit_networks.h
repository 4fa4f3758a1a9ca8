// Networks at the network check's limits, drawn through the diagram
// library's object types, each object labelled so that a refusal can name
// it: a row of pipelines, a manifold junction with its inlets and a chain of
// junctions.
#pragma once

#include "discharge_fixture.h"

#include <string>

namespace discharge_test {

// n pipelines of one length in a row from the inlet, "P1" first, joined by
// connections, to the outlet "Platform"; the leak 100 m along the middle one.
inline void DrawRow(Network& net, int n, double length) {
    diagram_object* down = net.Outlet(100);
    object_set_label(down, "Platform");
    for (int i = n; i >= 1; --i) {
        auto* pipe = net.Pipe(length);
        object_set_label(pipe, ("P" + std::to_string(i)).c_str());
        diagram_object* up =
            i == 1 ? net.Inlet(110, 1000, 50) : net.Join(100 + 10.0 * (n - i + 1) / n);
        net.Chain(down, pipe, up);
        if (i == (n + 1) / 2) net.Leak(net.Spill(100, 105), pipe);
        down = up;
    }
}

// Junction "Manifold" with `inlets` pipelines of 1 km coming in, each from an
// inlet "W1", "W2", ..., and one to the outlet "Platform" with the leak.
inline void DrawManifold(Network& net, int inlets) {
    auto* outlet = net.Outlet(100);
    object_set_label(outlet, "Platform");
    auto *trunk = net.Pipe(1000), *manifold = net.Junction(110);
    object_set_label(trunk, "Trunk");
    object_set_label(manifold, "Manifold");
    net.Chain(outlet, trunk, manifold);
    net.Leak(net.Spill(500, 105), trunk);
    for (int k = 1; k <= inlets; ++k) {
        auto* inlet = net.Inlet(120, 1000, 50);
        object_set_label(inlet, ("W" + std::to_string(k)).c_str());
        net.Chain(manifold, net.Pipe(1000), inlet);
    }
}

// Junctions "J1" (nearest the outlet "Platform") to "Jn" in a chain of 1 km
// pipelines, each joined by a pipeline from an inlet of its own, the last by
// two; the leak on the pipeline to the outlet.
inline void DrawJunctionChain(Network& net, int n) {
    diagram_object* down = net.Outlet(100);
    object_set_label(down, "Platform");
    for (int k = 1; k <= n; ++k) {
        auto* pipe = net.Pipe(1000);
        auto* junction = net.Junction(100 + k);
        object_set_label(junction, ("J" + std::to_string(k)).c_str());
        net.Chain(down, pipe, junction);
        if (k == 1) net.Leak(net.Spill(500, 105), pipe);
        net.Chain(junction, net.Pipe(1000), net.Inlet(120, 1000, 50));
        down = junction;
    }
    net.Chain(down, net.Pipe(1000), net.Inlet(120, 1000, 50));
}

}  // namespace discharge_test
