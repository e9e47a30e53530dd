#!/usr/bin/env bash
# Writes the peers' sources with their frame multisampled into OUT_DIR, for the
# side-by-side table with multisampling (the :msaa4 cells of bench/peers.sh). The peers
# are someone else's programs and stay as they are; these are copies with a
# few lines changed, each change checked to have happened:
#   d3d9_bench_msaaN.cpp  the Direct3D 9 peer with its back buffer of N samples
#   gl_shadow_msaaN.c     the OpenGL peer with renderbuffers of N samples, the
#                         colour resolved into one of one sample at the end of
#                         each frame (as a Present resolves it)
#   bench/multisample_peers.sh PEERS_DIR OUT_DIR SAMPLES
set -euo pipefail
peers=$1 out=$2 samples=$3
[[ $samples =~ ^[248]$ ]] || { echo "multisample_peers: SAMPLES is 2, 4 or 8, not '$samples'" >&2; exit 2; }
mkdir -p "$out"

# Counts the lines of FILE that match PATTERN; fails unless there are WANT.
expect() {
    local n
    n=$(grep -c -- "$2" "$1" || true)
    [ "$n" = "$3" ] || { echo "multisample_peers: $1: '$2' found $n times, not $3: the peer changed" >&2; exit 1; }
}

d3d=$out/d3d9_bench_msaa$samples.cpp
sed "s/^\( *\)pp\.AutoDepthStencilFormat = D3DFMT_D24S8;/&\n\1pp.MultiSampleType = D3DMULTISAMPLE_TYPE($samples);/" \
    "$peers/d3d9_bench.cpp" >"$d3d"
expect "$d3d" "pp.MultiSampleType = D3DMULTISAMPLE_TYPE($samples);" 1

gl=$out/gl_shadow_msaa$samples.c
{
    echo "static unsigned umbra_msaa_fbo, umbra_resolve_fbo;"
    echo "static int umbra_w, umbra_h;"
    sed -e "s/glRenderbufferStorage(GL_RENDERBUFFER, /glRenderbufferStorageMultisample(GL_RENDERBUFFER, $samples, /" \
        -e '/die("framebuffer incomplete");/a\
    umbra_msaa_fbo = fbo, umbra_w = w, umbra_h = h;\
    {\
        GLuint resolved;\
        glGenFramebuffers(1, &umbra_resolve_fbo);\
        glBindFramebuffer(GL_FRAMEBUFFER, umbra_resolve_fbo);\
        glGenRenderbuffers(1, &resolved);\
        glBindRenderbuffer(GL_RENDERBUFFER, resolved);\
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);\
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved);\
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);\
    }' \
        -e '/^done: /a\
    glBindFramebuffer(GL_READ_FRAMEBUFFER, umbra_msaa_fbo);\
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, umbra_resolve_fbo);\
    glBlitFramebuffer(0, 0, umbra_w, umbra_h, 0, 0, umbra_w, umbra_h, GL_COLOR_BUFFER_BIT, GL_NEAREST);\
    glBindFramebuffer(GL_READ_FRAMEBUFFER, umbra_resolve_fbo);' \
        -e 's/^\( *\)s->frame++;/&\n\1glBindFramebuffer(GL_FRAMEBUFFER, umbra_msaa_fbo);/' \
        "$peers/gl_shadow.c"
} >"$gl"
expect "$gl" "glRenderbufferStorageMultisample(GL_RENDERBUFFER, $samples, " 2
expect "$gl" "glBlitFramebuffer" 1
expect "$gl" "glBindFramebuffer(GL_FRAMEBUFFER, umbra_msaa_fbo);" 1
expect "$gl" "umbra_msaa_fbo = fbo" 1
