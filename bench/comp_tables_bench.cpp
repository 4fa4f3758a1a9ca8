// Thread CPU time of each fluid's composition tables (one COMPPVT call) for
// one or more builds of the library side by side in one process: each
// library is loaded on its own (its own state areas), and every round calls
// each library once per fluid in turn, so that the builds meet the same load;
// the least time of each fluid over the rounds is printed, with the ratio of
// each library's to the first's, and whether the blocks they fill are the same
// bytes (else the largest relative change of a table value).
//
//   comp_tables_bench FLUIDS LIBRARY [LIBRARY ...] [-n ROUNDS] [-f NAME]
//
// FLUIDS: "NAME<TAB>MODEL:PCT[:MW:DENS] ..." a line (bench/comp_tables_fluids.txt,
// written by bench/comp_tables_fluids.py); -f times only the fluids whose
// name contains NAME. Built against the public header only, so that the
// library of an older tree can be timed by the same program.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "release/release.h"

namespace {

using CompPvtFn = void(RELEASE_CALL*)(COMPREC*, PVTBLK*, int32_t*, char*, int32_t);

struct Fluid {
    std::string name;
    COMPREC comp{};
};

bool read_fluids(const char* path, const char* filter, std::vector<Fluid>& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        Fluid f;
        f.name = line.substr(0, tab);
        if (filter && f.name.find(filter) == std::string::npos) continue;
        std::istringstream parts(line.substr(tab + 1));
        std::string p;
        while (parts >> p && f.comp.NCOMP < 30) {
            double v[4] = {0, 0, 0, 0};
            if (std::sscanf(p.c_str(), "%lf:%lf:%lf:%lf", &v[0], &v[1], &v[2], &v[3]) < 2)
                return false;
            const int k = f.comp.NCOMP++;
            f.comp.MODEL[k] = static_cast<int32_t>(v[0]);
            f.comp.MOLEPCT[k] = static_cast<float>(v[1]);
            f.comp.MOLWT[k] = static_cast<float>(v[2]);
            f.comp.LIQDEN[k] = static_cast<float>(v[3]);
        }
        out.push_back(f);
    }
    return true;
}

double thread_cpu_ms() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

// The largest relative change of a table value (or of P, T, PBUB and the
// standard words) between two blocks.
double largest_change(const PVTBLK& a, const PVTBLK& b) {
    const float* x = reinterpret_cast<const float*>(&a);
    const float* y = reinterpret_cast<const float*>(&b);
    double worst = 0.0;
    for (size_t k = 2; k < sizeof(PVTBLK) / sizeof(float); ++k) {
        if (x[k] == y[k]) continue;
        const double scale = std::max(std::fabs(x[k]), std::fabs(y[k]));
        worst = std::max(worst, scale > 0.0 ? std::fabs(x[k] - y[k]) / scale : 1.0);
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    const char* filter = nullptr;
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc)
            filter = argv[++i];
        else
            args.push_back(argv[i]);
    }
    if (args.size() < 2 || rounds < 1) {
        std::fprintf(stderr,
                     "usage: comp_tables_bench FLUIDS LIBRARY [LIBRARY ...] [-n ROUNDS] "
                     "[-f NAME]\n");
        return 2;
    }
    std::vector<Fluid> fluids;
    if (!read_fluids(args[0], filter, fluids) || fluids.empty()) {
        std::fprintf(stderr, "comp_tables_bench: no fluids read from %s\n", args[0]);
        return 2;
    }
    std::vector<CompPvtFn> libs;
    for (size_t l = 1; l < args.size(); ++l) {
        void* h = dlopen(args[l], RTLD_NOW | RTLD_LOCAL);
        void* fn = h ? dlsym(h, "COMPPVT") : nullptr;
        if (!fn) {
            std::fprintf(stderr, "comp_tables_bench: %s: %s\n", args[l], dlerror());
            return 2;
        }
        libs.push_back(reinterpret_cast<CompPvtFn>(fn));
    }
    const size_t nl = libs.size(), nf = fluids.size();
    std::vector<double> best(nf * nl, HUGE_VAL);
    std::vector<PVTBLK> blocks(nf * nl);
    std::vector<int32_t> status(nf * nl, 0);
    for (int r = 0; r < rounds; ++r)
        for (size_t f = 0; f < nf; ++f)
            for (size_t l = 0; l < nl; ++l) {
                COMPREC c = fluids[f].comp;
                PVTBLK& b = blocks[f * nl + l];
                b = PVTBLK{};
                int32_t ierr = 0;
                char msg[133];
                std::memset(msg, ' ', sizeof msg);
                const double t0 = thread_cpu_ms();
                libs[l](&c, &b, &ierr, msg, static_cast<int32_t>(sizeof msg));
                const double ms = thread_cpu_ms() - t0;
                best[f * nl + l] = std::min(best[f * nl + l], ms);
                status[f * nl + l] = ierr;
            }
    std::printf("%-24s", "fluid");
    for (size_t l = 0; l < nl; ++l) std::printf("  lib%zu_ms", l);
    for (size_t l = 1; l < nl; ++l) std::printf("  ratio%zu  block%zu", l, l);
    std::printf("\n");
    for (size_t f = 0; f < nf; ++f) {
        std::printf("%-24s", fluids[f].name.c_str());
        for (size_t l = 0; l < nl; ++l) std::printf("  %8.1f", best[f * nl + l]);
        for (size_t l = 1; l < nl; ++l) {
            const PVTBLK &a = blocks[f * nl], &b = blocks[f * nl + l];
            char same[32];
            if (status[f * nl] != status[f * nl + l])
                std::snprintf(same, sizeof same, "ierr%d/%d", status[f * nl], status[f * nl + l]);
            else if (std::memcmp(&a, &b, sizeof a) == 0)
                std::snprintf(same, sizeof same, "same");
            else
                std::snprintf(same, sizeof same, "%.2g", largest_change(a, b));
            std::printf("  %6.3f  %6s", best[f * nl + l] / best[f * nl], same);
        }
        std::printf("\n");
    }
    return 0;
}
