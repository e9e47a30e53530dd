/* The per-pixel-lit frame on OpenGL 3.3 core (Mesa's llvmpipe), offscreen through
 * EGL surfaceless and a framebuffer object: the peer of peer_lit_d3d9. The same room
 * and boxes, camera, light, checker texture with its box-filtered levels read
 * trilinearly, and the same lighting written as a fragment shader: normalise, a point
 * light's diffuse term and a Blinn highlight, times the texel and the material.
 *
 *   peer_lit_gl [-w W] [-h H] [-t SECONDS] [-warm SECONDS] [-o FILE.ppm]
 *
 * Matrices are built as Direct3D builds them (row vectors, left-handed, clip z in
 * [0, w]) and uploaded as stored, so that "M * v" in GLSL computes v * M; the
 * projection ends with z' = 2z - w, which gives the same window depths. Prints one
 * line of key=value pairs with fps and the CPU use of this process and the rest of
 * the machine.
 */
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define PI 3.14159265f

/* Writes the message to stderr, apart from the result line on stdout, and exits with status 1. */
static void die(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fputs("peer_lit_gl: ", stderr);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    va_end(ap);
    exit(1);
}

/* The clock id picks what is measured: CLOCK_MONOTONIC gives wall time, CLOCK_PROCESS_CPUTIME_ID
   the CPU time summed over the threads of this process. Differences between two calls are what
   main uses. */
static double seconds_of(clockid_t id) {
    struct timespec ts;
    clock_gettime(id, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

/* CPU seconds the whole machine has been busy, from /proc/stat */
static double machine_busy(void) {
    unsigned long long v[8] = {0};
    FILE* f = fopen("/proc/stat", "r");
    int n =
        f ? fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7)
          : 0;
    if (f) fclose(f);
    /* Returns 0 when the file cannot be read or has fewer fields. Both readings are then 0, and
       main clamps the resulting negative share of other processes to 0. */
    if (n != 8) return 0;
    /* Fields 3 and 4, idle and I/O wait, are left out. The counts are in clock ticks; at 100 ticks
       a second, 250 busy ticks are 2.5 seconds. */
    return (double)(v[0] + v[1] + v[2] + v[5] + v[6] + v[7]) / sysconf(_SC_CLK_TCK);
}

/* ---- matrices: row-major, p' = p * M ---- */
typedef struct {
    /* Row i, column j is m[i * 4 + j], so a translation sits in elements 12 to 14. */
    float m[16];
} Mat;
typedef struct {
    float x, y, z;
} V3;

static Mat identity(void) {
    Mat r = {{0}};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
}
/* With row vectors the left factor acts first: p * multiply(a, b) applies a and then b. */
static Mat multiply(Mat a, Mat b) {
    Mat r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            float s = 0;
            for (int k = 0; k < 4; k++) s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}
static V3 sub(V3 a, V3 b) {
    V3 r = {a.x - b.x, a.y - b.y, a.z - b.z};
    return r;
}
static float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static V3 cross(V3 a, V3 b) {
    V3 r = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    return r;
}
/* The vector must not have zero length, since the division would yield infinities and NaNs. */
static V3 normalize(V3 a) {
    float s = 1 / sqrtf(dot(a, a));
    V3 r = {a.x * s, a.y * s, a.z * s};
    return r;
}
/* The camera's axes fill the columns of the upper 3 x 3 and the last row moves the eye to the
   origin. For the eye (0, 2.73, -8) looking along +z, the axes are the world's own and the last
   row is (0, -2.73, 8), so the origin lands 8 in front of the camera. The up vector must not be
   parallel to the view direction, or the cross product vanishes. */
static Mat look_at_lh(V3 eye, V3 at, V3 up) {
    V3 z = normalize(sub(at, eye)), x = normalize(cross(up, z)), y = cross(z, x);
    Mat r = identity();
    r.m[0] = x.x, r.m[1] = y.x, r.m[2] = z.x;
    r.m[4] = x.y, r.m[5] = y.y, r.m[6] = z.y;
    r.m[8] = x.z, r.m[9] = y.z, r.m[10] = z.z;
    r.m[12] = -dot(x, eye), r.m[13] = -dot(y, eye), r.m[14] = -dot(z, eye);
    return r;
}
/* Multiplies the Direct3D projection by the step to OpenGL's depth range. With zn = 1 and zf =
   100, a point at z = 1 gets clip z 0 and w 1, which to_gl turns into -1. A point at z = 100 gets
   clip z 100 and w 100, which stays 100, so z / w is 1. The two planes thus land on -1 and 1. */
static Mat perspective_lh_gl(float fovy, float aspect, float zn, float zf) {
    Mat p = {{0}}, to_gl = identity();
    float ys = 1 / tanf(fovy / 2);
    p.m[0] = ys / aspect, p.m[5] = ys;
    p.m[10] = zf / (zf - zn), p.m[11] = 1, p.m[14] = -zn * zf / (zf - zn);
    to_gl.m[10] = 2, to_gl.m[14] = -1;
    return multiply(p, to_gl);
}
/* Scales, then turns about y, then moves. Scaling along the box's own axes before the turn keeps
   each face normal on its axis, so the vertex shader can use the same matrix for normals and the
   fragment shader's normalise restores their length. */
static Mat box_world(const float scale[3], float rot_y, const float pos[3]) {
    Mat s = identity(), r = identity(), t = identity();
    s.m[0] = scale[0], s.m[5] = scale[1], s.m[10] = scale[2];
    r.m[0] = cosf(rot_y), r.m[2] = -sinf(rot_y), r.m[8] = sinf(rot_y), r.m[10] = cosf(rot_y);
    t.m[12] = pos[0], t.m[13] = pos[1], t.m[14] = pos[2];
    return multiply(multiply(s, r), t);
}

/* ---- meshes: position, normal, texture coordinates ---- */
typedef struct {
    float p[3], n[3], uv[2];
} Vertex;
/* Room for six quads of 4 vertices and 6 indices, exactly what the box needs; the room takes five.
   add_quad appends at nv and ni without a bounds check, so both counts must start at 0 and a mesh
   cannot grow past six quads. */
typedef struct {
    Vertex v[24];
    unsigned short idx[36];
    int nv, ni;
} Mesh;

/* Quad a, b, c, d (around its edge) seen from the side n points to, wound clockwise
 * from there; its texture coordinates run 0 to `repeat` along a-b and a-d. */
static void add_quad(Mesh* m, V3 a, V3 b, V3 c, V3 d, V3 n, float repeat) {
    /* A negative product means that the corners run the wrong way round for n, and swapping b and
       d reverses them while a and c stay. The floor's corners give a cross product along +y,
       matching its normal, and are kept. The ceiling lists its corners in the same order with
       normal -y, so it is swapped. Without this, back-face culling would remove such quads. */
    if (dot(cross(sub(b, a), sub(c, a)), n) < 0) {
        V3 t = b;
        b = d;
        d = t;
    }
    const V3 q[4] = {a, b, c, d};
    const float uv[4][2] = {{0, 0}, {repeat, 0}, {repeat, repeat}, {0, repeat}};
    /* Taken before the vertices are appended, so that the indices below refer to this quad's own
       four. */
    int base = m->nv;
    for (int i = 0; i < 4; i++) {
        Vertex v = {{q[i].x, q[i].y, q[i].z}, {n.x, n.y, n.z}, {uv[i][0], uv[i][1]}};
        m->v[m->nv++] = v;
    }
    /* Two triangles sharing the diagonal a-c, both wound like the quad. */
    static const int tri[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; i++) m->idx[m->ni++] = (unsigned short)(base + tri[i]);
}
static V3 v3(float x, float y, float z) {
    V3 r = {x, y, z};
    return r;
}

/* The room in decimetres, open towards the camera: floor, ceiling and back wall
 * (indices 0-17, white), left wall (18-23, red), right wall (24-29, green). */
static void build_room(Mesh* m) {
    const float x0 = -2.78f, x1 = 2.78f, y1 = 5.488f, z1 = 5.592f, k = 4;
    /* The order of these calls fixes the index ranges that render_frame draws in different
       colours. Adding or moving a quad means changing the ranges there. */
    add_quad(m, v3(x0, 0, 0), v3(x0, 0, z1), v3(x1, 0, z1), v3(x1, 0, 0), v3(0, 1, 0), k);
    add_quad(m, v3(x0, y1, 0), v3(x0, y1, z1), v3(x1, y1, z1), v3(x1, y1, 0), v3(0, -1, 0), k);
    add_quad(m, v3(x0, 0, z1), v3(x0, y1, z1), v3(x1, y1, z1), v3(x1, 0, z1), v3(0, 0, -1), k);
    add_quad(m, v3(x0, 0, 0), v3(x0, y1, 0), v3(x0, y1, z1), v3(x0, 0, z1), v3(1, 0, 0), k);
    add_quad(m, v3(x1, 0, 0), v3(x1, y1, 0), v3(x1, y1, z1), v3(x1, 0, z1), v3(-1, 0, 0), k);
}

/* The unit box, x and z in [-0.5, 0.5], y in [0, 1], one texture repeat a face. */
static void build_box(Mesh* m) {
    /* Makes one face for each axis a and sign s. The normal lies on axis a, and u and w are half
       edges along the other two axes. */
    for (int a = 0; a < 3; a++)
        for (int s = -1; s <= 1; s += 2) {
            float n[3] = {0, 0, 0}, u[3] = {0, 0, 0}, w[3] = {0, 0, 0};
            n[a] = (float)s, u[(a + 1) % 3] = 0.5f, w[(a + 2) % 3] = 0.5f;
            /* The extra 0.5 in y stands the box on y = 0. For a = 1, s = 1 the centre is (0, 1,
               0), u runs along z and w along x, so q[0] is (-0.5, 1, -0.5), a corner of the top. */
            float c[3] = {n[0] * 0.5f, 0.5f + n[1] * 0.5f, n[2] * 0.5f};
            V3 q[4];
            /* The sign pairs walk around the edge of the face, as add_quad requires; the direction
               of the walk does not matter, because add_quad corrects it. */
            const float su[4] = {-1, 1, 1, -1}, sw[4] = {-1, -1, 1, 1};
            for (int i = 0; i < 4; i++)
                q[i] = v3(c[0] + su[i] * u[0] + sw[i] * w[0], c[1] + su[i] * u[1] + sw[i] * w[1],
                          c[2] + su[i] * u[2] + sw[i] * w[2]);
            add_quad(m, q[0], q[1], q[2], q[3], v3(n[0], n[1], n[2]), 1);
        }
}

/* ---- the shaders ---- */
static const char* vertex_source =
    "#version 330 core\n"
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 1) in vec3 normal;\n"
    "layout(location = 2) in vec2 texcoord;\n"
    "uniform mat4 World, ViewProj;\n"
    "out vec3 world, worldNormal;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "    vec4 w = World * vec4(position, 1.0);\n"
    "    gl_Position = ViewProj * w;\n"
    "    world = w.xyz;\n"
    "    worldNormal = mat3(World) * normal;\n"
    "    uv = texcoord;\n"
    "}\n";
/* The light's diffuse share is added to a constant 0.25. A light checker texel (0xE6, about 0.90)
   on white material (0.8) gives about 0.72 when it faces the light and 0.18 when it is turned
   away, before the highlight. The highlight is added after the multiplication, so neither texel
   nor material tints it. */
static const char* fragment_source =
    "#version 330 core\n"
    "uniform vec3 LightPos, Eye, Material;\n"
    "uniform sampler2D Checker;\n"
    "in vec3 world, worldNormal;\n"
    "in vec2 uv;\n"
    "out vec4 color;\n"
    "void main() {\n"
    "    vec3 n = normalize(worldNormal);\n"
    "    vec3 l = normalize(LightPos - world);\n"
    "    vec3 h = normalize(l + normalize(Eye - world));\n"
    "    float diffuse = clamp(dot(n, l), 0.0, 1.0);\n"
    "    float highlight = pow(clamp(dot(n, h), 0.0, 1.0), 24.0);\n"
    "    vec3 t = texture(Checker, uv).rgb;\n"
    "    color = vec4(t * Material * (0.25 + 0.75 * diffuse) + 0.4 * highlight, 1.0);\n"
    "}\n";

/* Returns the compiled shader, or ends the program with the compiler's log, so callers need no
   check of their own. */
static GLuint compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, NULL);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, NULL, log);
        die("shader: %s", log);
    }
    return s;
}

/* ---- the frame ---- */
typedef struct {
    /* w and h must be set before scene_init, which derives the aspect ratio and the viewport from
       them. */
    int w, h;
    GLuint program, vao[2], buffers[4], texture;
    GLint world, view_proj, light, eye, material;
    Mesh room, box;
    Mat view_proj_matrix;
} Scene;

static void upload_mesh(Scene* s, int i, const Mesh* m) {
    /* The vertex array is bound first because it records the index buffer binding and the
       attribute pointers set below. render_frame then needs to bind nothing else to draw the mesh. */
    glBindVertexArray(s->vao[i]);
    glBindBuffer(GL_ARRAY_BUFFER, s->buffers[2 * i]);
    glBufferData(GL_ARRAY_BUFFER, m->nv * (GLsizeiptr)sizeof(Vertex), m->v, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s->buffers[2 * i + 1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, m->ni * (GLsizeiptr)sizeof(unsigned short), m->idx, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    /* Attribute numbers match the layout locations in the vertex shader. Position, normal and
       texture coordinates start at bytes 0, 12 and 24 of a 32-byte vertex. */
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)(3 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)(6 * sizeof(float)));
}

/* The checker: 64 x 64 in cells of 8, light and dark grey, each level the box filter
 * of the one above it (rounded as the Direct3D peer rounds). */
static void upload_checker(Scene* s) {
    /* level holds the current mip level and next the one being made. The largest that next has to
       take is 32 x 32. */
    static unsigned char level[64 * 64 * 4], next[32 * 32 * 4];
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            /* The cell numbers' parity picks the grey: texel (0, 0) gives 0 and 0x80, texel (8, 0)
               gives 1 and 0xE6. */
            unsigned char g = ((x / 8 + y / 8) & 1) ? 0xE6 : 0x80;
            unsigned char* t = level + (y * 64 + x) * 4;
            t[0] = t[1] = t[2] = g, t[3] = 0xFF;
        }
    glGenTextures(1, &s->texture);
    glBindTexture(GL_TEXTURE_2D, s->texture);
    /* Uploads sizes 64, 32, 16, 8, 4, 2 and 1. The chain has to reach 1 x 1, or the texture would
       be incomplete for the mipmapped filter set below. */
    for (int l = 0, size = 64; l < 7; l++, size /= 2) {
        glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
        if (size == 1) break;
        int half = size / 2;
        for (int y = 0; y < half; y++)
            for (int x = 0; x < half; x++)
                for (int c = 0; c < 4; c++) {
                    unsigned sum = 0;
                    /* k walks the 2 x 2 block above the new texel: k / 2 is the row and k % 2 the
                       column. */
                    for (int k = 0; k < 4; k++) sum += level[((2 * y + k / 2) * size + 2 * x + k % 2) * 4 + c];
                    /* Adding 2 before dividing rounds to nearest. At size 8 each texel is one
                       whole cell, so the step to size 4 averages two of each grey: (2 * 128 + 2 *
                       230 + 2) / 4 = 179. From there on the texture is an even grey. */
                    next[(y * half + x) * 4 + c] = (unsigned char)((sum + 2) / 4);
                }
        memcpy(level, next, (size_t)half * half * 4);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

/* Needs a current context and a zeroed Scene with w and h filled in. It does everything that does
   not change between frames, so that render_frame just sets state and draws. */
static void scene_init(Scene* s) {
    s->program = glCreateProgram();
    glAttachShader(s->program, compile(GL_VERTEX_SHADER, vertex_source));
    glAttachShader(s->program, compile(GL_FRAGMENT_SHADER, fragment_source));
    glLinkProgram(s->program);
    GLint ok = 0;
    glGetProgramiv(s->program, GL_LINK_STATUS, &ok);
    if (!ok) die("link failed");
    s->world = glGetUniformLocation(s->program, "World");
    s->view_proj = glGetUniformLocation(s->program, "ViewProj");
    s->light = glGetUniformLocation(s->program, "LightPos");
    s->eye = glGetUniformLocation(s->program, "Eye");
    s->material = glGetUniformLocation(s->program, "Material");
    build_room(&s->room);
    build_box(&s->box);
    glGenVertexArrays(2, s->vao);
    glGenBuffers(4, s->buffers);
    upload_mesh(s, 0, &s->room);
    upload_mesh(s, 1, &s->box);
    upload_checker(s);
    /* The same eye position is written again in render_frame for the highlight. The two must be
       changed together, or the highlight would be computed for another camera. */
    const V3 eye = {0, 2.73f, -8}, at = {0, 2.73f, 0}, up = {0, 1, 0};
    /* View first, then projection, in row-vector order. The field of view of 0.21 * PI is 37.8
       degrees. */
    s->view_proj_matrix =
        multiply(look_at_lh(eye, at, up), perspective_lh_gl(0.21f * PI, (float)s->w / (float)s->h, 1, 100));
    glViewport(0, 0, s->w, s->h);
}

/* first and count are in indices, while OpenGL wants a byte offset into the bound index buffer:
   first = 18 becomes 36 bytes. The caller binds the vertex array and sets World beforehand. */
static void draw_range(const Scene* s, int first, int count, const float material[3]) {
    glUniform3fv(s->material, 1, material);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, (void*)(first * sizeof(unsigned short)));
}

/* Draws into the framebuffer that init_gl left bound. A non-null readback receives w * h * 4 bytes
   of RGBA, bottom row first. */
static void render_frame(const Scene* s, unsigned char* readback) {
    static const float white[3] = {0.8f, 0.8f, 0.8f}, red[3] = {0.8f, 0.1f, 0.1f}, green[3] = {0.1f, 0.8f, 0.1f};
    static const float light[3] = {0, 5.2f, 2.77f}, eye[3] = {0, 2.73f, -8};
    static const struct {
        float scale[3], rot_y, pos[3];
    } boxes[2] = {
        {{1.82f, 1.65f, 1.82f}, 0.59f * PI, {0.88f, 0, 1.69f}},
        {{1.69f, 3.3f, 1.69f}, 0.91f * PI, {-0.955f, 0, 3.51f}},
    };
    glClearColor(0, 0, 1, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    /* add_quad winds faces clockwise as seen from the normal's side, whereas OpenGL's default
       front is counter-clockwise. */
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glUseProgram(s->program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s->texture);
    glUniform1i(glGetUniformLocation(s->program, "Checker"), 0);
    glUniformMatrix4fv(s->view_proj, 1, GL_FALSE, s->view_proj_matrix.m);
    glUniform3fv(s->light, 1, light);
    glUniform3fv(s->eye, 1, eye);
    /* The room is built in world coordinates already. World has to be set again each frame because
       the previous one left the second box's matrix there. */
    Mat world = identity();
    glUniformMatrix4fv(s->world, 1, GL_FALSE, world.m);
    glBindVertexArray(s->vao[0]);
    draw_range(s, 0, 18, white);
    draw_range(s, 18, 6, red);
    draw_range(s, 24, 6, green);
    glBindVertexArray(s->vao[1]);
    for (int i = 0; i < 2; i++) {
        world = box_world(boxes[i].scale, boxes[i].rot_y, boxes[i].pos);
        glUniformMatrix4fv(s->world, 1, GL_FALSE, world.m);
        draw_range(s, 0, 36, white);
    }
    /* Either branch waits until the frame is rendered. Without glFinish the timing loop could
       count frames that were merely queued. */
    if (readback)
        glReadPixels(0, 0, s->w, s->h, GL_RGBA, GL_UNSIGNED_BYTE, readback);
    else
        glFinish();
}

static void init_gl(int w, int h) {
    /* Client extensions are asked for without a display, since this one decides how the display
       may be obtained. */
    const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!ext || !strstr(ext, "EGL_MESA_platform_surfaceless")) die("EGL_MESA_platform_surfaceless missing");
    EGLDisplay dpy = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, NULL, NULL)) die("eglInitialize failed");
    if (!eglBindAPI(EGL_OPENGL_API)) die("eglBindAPI failed");
    static const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                               EGL_NONE};
    EGLConfig config = NULL;
    EGLint configs = 0;
    eglChooseConfig(dpy, config_attributes, &config, 1, &configs);
    static const EGLint context_attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    /* When no config matched, a null config is passed. No EGL surface is ever used, so the colour
       and depth formats come from the renderbuffers below. */
    EGLContext ctx = eglCreateContext(dpy, configs ? config : (EGLConfig)0, EGL_NO_CONTEXT, context_attributes);
    if (ctx == EGL_NO_CONTEXT) die("eglCreateContext failed (0x%x)", eglGetError());
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) die("eglMakeCurrent failed");
    /* the target: RGBA8 colour and 24-bit depth with 8-bit stencil, as the back buffer */
    GLuint fbo, rb[2];
    /* This framebuffer stays bound for the life of the program: render_frame draws to it and
       glReadPixels reads from it without binding it again. */
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) die("framebuffer incomplete");
}

static void save_ppm(const char* path, const unsigned char* rgba, int w, int h) {
    FILE* f = fopen(path, "wb");
    if (!f) die("cannot write %s", path);
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = h - 1; y >= 0; y--) /* GL rows run bottom-up */
        for (int x = 0; x < w; x++) fwrite(rgba + ((size_t)y * w + x) * 4, 1, 3, f);
    fclose(f);
}

int main(int argc, char** argv) {
    /* The zeroes matter: build_room and build_box append at the mesh counts, which start here. */
    Scene s = {0};
    s.w = 500, s.h = 375;
    double seconds = 3, warm = 1;
    const char* image = NULL;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i], *v = i + 1 < argc ? argv[i + 1] : NULL;
        /* An option without its value fails the test on v and falls through to the usage message. */
        if (!strcmp(a, "-w") && v)
            s.w = atoi(argv[++i]);
        else if (!strcmp(a, "-h") && v)
            s.h = atoi(argv[++i]);
        else if (!strcmp(a, "-t") && v)
            seconds = atof(argv[++i]);
        else if (!strcmp(a, "-warm") && v)
            warm = atof(argv[++i]);
        else if (!strcmp(a, "-o") && v)
            image = argv[++i];
        else
            die("usage: peer_lit_gl [-w W] [-h H] [-t SECONDS] [-warm SECONDS] [-o FILE.ppm]");
    }
    if (s.w <= 0 || s.h <= 0 || s.w > 8192 || s.h > 8192) die("bad size");
    init_gl(s.w, s.h);
    scene_init(&s);
    const char* renderer = (const char*)glGetString(GL_RENDERER);

    /* warm-up: llvmpipe compiles its shader variants on first use */
    double t = seconds_of(CLOCK_MONOTONIC);
    /* At least three frames are drawn, even with -warm 0. */
    for (int i = 0; i < 3 || seconds_of(CLOCK_MONOTONIC) - t < warm; i++) render_frame(&s, NULL);
    /* The picture is rendered after the warm-up and before the clocks are read, so saving it does
       not enter the result. */
    if (image) {
        unsigned char* pixels = malloc((size_t)s.w * s.h * 4);
        if (!pixels) die("out of memory");
        render_frame(&s, pixels);
        save_ppm(image, pixels, s.w, s.h);
        free(pixels);
    }
    /* OpenGL keeps an error until it is asked for, so this one check covers the setup, the warm-up
       and the picture. */
    if (glGetError() != GL_NO_ERROR) die("GL error");

    double cpu0 = seconds_of(CLOCK_PROCESS_CPUTIME_ID), busy0 = machine_busy();
    double start = seconds_of(CLOCK_MONOTONIC), elapsed = 0;
    long frames = 0;
    /* With -t 0 no frame is measured: elapsed stays 0, fps prints as 0.00 and the CPU figures are
       left out. */
    if (seconds > 0) do {
            render_frame(&s, NULL);
            frames++;
        } while ((elapsed = seconds_of(CLOCK_MONOTONIC) - start) < seconds);
    printf("renderer=\"%s\" size=%dx%d frames=%ld seconds=%.3f fps=%.2f", renderer, s.w, s.h, frames, elapsed,
           elapsed > 0 ? frames / elapsed : 0.0);
    if (elapsed > 0) {
        /* CPU seconds per second of wall time, that is, cores in use. If this process used 24 CPU
           seconds in 3 seconds, own is 8.00; if the machine was busy for 27, other is 27 / 3 - 8 =
           1.00. */
        double own = (seconds_of(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / elapsed;
        double other = (machine_busy() - busy0) / elapsed - own;
        /* The two figures come from clocks of different resolution, so the difference can fall
           slightly below zero and is clamped. */
        printf(" cpu_own=%.2f cpu_other=%.2f", own, other > 0 ? other : 0);
    }
    printf("\n");
    return 0;
}
