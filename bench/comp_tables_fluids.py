#!/usr/bin/python3
"""Writes the fixed list of compositions that comp_tables_bench times, one
"NAME<TAB>MODEL:PCT[:MW:DENS] ..." a line (the pvt_table comp notation): the
example scenarios' and cases' fluids, the shared cases' compositions and the
three families of the phase-label judge (tests/release/pvt/oracles/
phase_identity.py: wave, mix and heavy).

Usage: comp_tables_fluids.py [CASES_DIR] > bench/comp_tables_fluids.txt
"""
import glob
import json
import os
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "release", "pvt", "oracles"))
import phase_identity  # noqa: E402


def part(model, pct, mw=None, dens=None):
    if model >= 12 and mw and dens:
        return f"{model}:{pct:g}:{mw:g}:{dens:g}"
    return f"{model}:{pct:g}"


def from_json(path):
    with open(path) as f:
        d = json.load(f)
    comp = d.get("fluid", {}).get("composition") or d.get("composition")
    if not comp:
        return None
    return " ".join(part(c["model"], c["mole_percent"], c.get("mole_weight"),
                         c.get("liquid_density")) for c in comp)


def from_zef(path):
    fluid = ET.parse(path).getroot().find(".//{urn:x-holvik:zef}fluid")
    if fluid is None:
        return None
    parts = []
    for c in fluid.findall("composite[@type='fluid_component']"):
        v = {}
        for a in c.findall("attribute"):
            e = a.find("./*")
            if e is not None and "val" in e.attrib:
                v[a.get("name")] = float(e.get("val"))
        if "model_idx" in v and v.get("fraction", 0.0) > 0.0:
            parts.append(part(int(v["model_idx"]), v["fraction"], v.get("mole_weight"),
                              v.get("liquid_density")))
    return " ".join(parts) or None


def main():
    cases = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "..", "..", "shared",
                                                                 "cases")
    fluids, seen = [], set()

    def add(name, comp):
        if comp and comp not in seen:
            seen.add(comp)
            fluids.append((name, comp))

    for p in sorted(glob.glob(os.path.join(ROOT, "examples", "scenarios", "*.zef"))):
        add(os.path.basename(p)[:-4], from_zef(p))
    for p in sorted(glob.glob(os.path.join(ROOT, "examples", "cases", "*.json")) +
                    glob.glob(os.path.join(cases, "release", "*.json"))):
        add(os.path.basename(p)[:-5], from_json(p))
    for name, comp, _, _ in phase_identity.families(["wave", "mix", "heavy"]):
        add(name.replace(" ", "_"), comp)
    for name, comp in fluids:
        print(f"{name}\t{comp}")


if __name__ == "__main__":
    main()
