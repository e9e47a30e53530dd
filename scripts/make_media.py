#!/usr/bin/env python3
"""Writes the scene's two meshes, media/CornellNoBox.x and media/box.x, as text .x files.

The room is the Cornell box from its published measurements (millimetres), turned
into decimetres, mirrored in x so that the red wall is on the viewer's left in a
left-handed frame, and centred on x = 0. Every wall is a 10 x 10 grid of quads so
that per-vertex lighting varies smoothly. Triangles are clockwise as seen from the
side their normals point to (the front-face convention of the renderer).
"""
import os
import sys

GRID = 10

WHITE = (0.725, 0.71, 0.68)
RED = (0.63, 0.065, 0.05)
GREEN = (0.14, 0.45, 0.091)

# Corner quadruples in millimetres, each running around its wall.
FLOOR = [(552.8, 0.0, 0.0), (0.0, 0.0, 0.0), (0.0, 0.0, 559.2), (549.6, 0.0, 559.2)]
CEILING = [(556.0, 548.8, 0.0), (556.0, 548.8, 559.2), (0.0, 548.8, 559.2), (0.0, 548.8, 0.0)]
BACK = [(549.6, 0.0, 559.2), (0.0, 0.0, 559.2), (0.0, 548.8, 559.2), (556.0, 548.8, 559.2)]
GREEN_WALL = [(0.0, 0.0, 559.2), (0.0, 0.0, 0.0), (0.0, 548.8, 0.0), (0.0, 548.8, 559.2)]
RED_WALL = [(552.8, 0.0, 0.0), (549.6, 0.0, 559.2), (556.0, 548.8, 559.2), (556.0, 548.8, 0.0)]


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def unit(a):
    length = dot(a, a) ** 0.5
    return tuple(x / length for x in a)


def to_room(p):
    return ((278.0 - p[0]) / 100.0, p[1] / 100.0, p[2] / 100.0)


class MeshWriter:
    def __init__(self):
        self.positions = []
        self.normals = []
        self.faces = []
        self.face_materials = []

    def add_triangle(self, a, b, c, facing, material):
        # Clockwise from the facing side: the cross product points towards it.
        pa, pb, pc = (self.positions[i] for i in (a, b, c))
        if dot(cross(sub(pb, pa), sub(pc, pa)), facing) < 0:
            b, c = c, b
        self.faces.append((a, b, c))
        self.face_materials.append(material)

    def add_grid(self, corners, facing, material, grid):
        c00, c10, c11, c01 = corners
        base = len(self.positions)
        for j in range(grid + 1):
            v = j / grid
            for i in range(grid + 1):
                u = i / grid
                p = tuple((1 - u) * (1 - v) * a + u * (1 - v) * b + u * v * c + (1 - u) * v * d
                          for a, b, c, d in zip(c00, c10, c11, c01))
                self.positions.append(p)
                self.normals.append(facing)
        for j in range(grid):
            for i in range(grid):
                v00 = base + j * (grid + 1) + i
                v10, v01, v11 = v00 + 1, v00 + grid + 1, v00 + grid + 2
                self.add_triangle(v00, v10, v11, facing, material)
                self.add_triangle(v00, v11, v01, facing, material)

    def text(self, name, materials):
        out = ["xof 0303txt 0032", "", f"Mesh {name} {{", f"  {len(self.positions)};"]
        out += [f"  {p[0]:.6f};{p[1]:.6f};{p[2]:.6f};" + ("," if k + 1 < len(self.positions) else ";")
                for k, p in enumerate(self.positions)]
        out.append(f"  {len(self.faces)};")
        out += [f"  3;{f[0]},{f[1]},{f[2]};" + ("," if k + 1 < len(self.faces) else ";")
                for k, f in enumerate(self.faces)]
        out += ["", "  MeshNormals {", f"    {len(self.normals)};"]
        out += [f"    {n[0]:.6f};{n[1]:.6f};{n[2]:.6f};" + ("," if k + 1 < len(self.normals) else ";")
                for k, n in enumerate(self.normals)]
        out.append(f"    {len(self.faces)};")
        out += [f"    3;{f[0]},{f[1]},{f[2]};" + ("," if k + 1 < len(self.faces) else ";")
                for k, f in enumerate(self.faces)]
        out += ["  }", "", "  MeshMaterialList {", f"    {len(materials)};", f"    {len(self.faces)};"]
        out += [f"    {m}" + ("," if k + 1 < len(self.faces) else ";")
                for k, m in enumerate(self.face_materials)]
        for colour in materials:
            r, g, b = colour
            out += ["    Material {", f"      {r:.6f};{g:.6f};{b:.6f};1.000000;;", "      0.000000;",
                    "      0.000000;0.000000;0.000000;;", "      0.000000;0.000000;0.000000;;", "    }"]
        out += ["  }", "}", ""]
        return "\n".join(out)


def room():
    mesh = MeshWriter()
    centre = (0.0, 2.744, 2.796)
    for corners, material in ((FLOOR, 0), (CEILING, 0), (BACK, 0), (RED_WALL, 1), (GREEN_WALL, 2)):
        quad = [to_room(p) for p in corners]
        normal = unit(cross(sub(quad[2], quad[0]), sub(quad[3], quad[1])))
        middle = tuple(sum(c) / 4 for c in zip(*quad))
        if dot(normal, sub(centre, middle)) < 0:
            normal = tuple(-x for x in normal)
        mesh.add_grid(quad, normal, material, GRID)
    return mesh.text("CornellNoBox", [WHITE, RED, GREEN])


def box():
    mesh = MeshWriter()
    lo, hi = (-0.5, 0.0, -0.5), (0.5, 1.0, 0.5)
    for axis in range(3):
        for side, bound in ((-1.0, lo), (1.0, hi)):
            normal = tuple(side if k == axis else 0.0 for k in range(3))
            u, v = [k for k in range(3) if k != axis]
            corners = []
            for cu, cv in ((lo[u], lo[v]), (hi[u], lo[v]), (hi[u], hi[v]), (lo[u], hi[v])):
                p = [0.0, 0.0, 0.0]
                p[axis], p[u], p[v] = bound[axis], cu, cv
                corners.append(tuple(p))
            mesh.add_grid(corners, normal, 0, 1)
    return mesh.text("Box", [WHITE])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "media")
    for name, text in (("CornellNoBox.x", room()), ("box.x", box())):
        with open(os.path.join(folder, name), "w", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
