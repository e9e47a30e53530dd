// Assembly, the last phase: takes the IR that execution recorded and makes
// the token stream a device runs.
//
// [SECTION] profiles  names, limits and encoding of the target profiles
// [SECTION] passes    copy propagation, dead-code removal, outputs computed in
//                     place, the one-constant and one-input rules
// [SECTION] registers temporaries allocated by live range, constant registers
//                     placed around register(cN) bindings
// [SECTION] encoding  the token stream
//
// The program is straight-line code apart from loops (rep ... endrep), so each
// pass is a walk over one list that treats a loop's body as running any
// number of times: copies do not live across its ends, liveness reaches a
// fixed point over it, and what lives into it lives through all of it.
#include "effect/hlsl.h"
#include "shader/bytecode.h"

#include <algorithm>
#include <climits>
#include <set>
#include <bit>
#include <cstring>
#include <tuple>

namespace umbra::fx {

// ---------------------------------------------------------------- [SECTION] profiles

namespace {

const std::pair<const char*, Profile> kProfileNames[] = {
    {"vs_1_1", Profile::vs_1_1}, {"vs_2_0", Profile::vs_2_0}, {"vs_2_a", Profile::vs_2_0}, {"vs_3_0", Profile::vs_3_0},
    {"ps_1_1", Profile::ps_1_1}, {"ps_1_2", Profile::ps_1_1}, {"ps_1_3", Profile::ps_1_1}, {"ps_1_4", Profile::ps_1_4},
    {"ps_2_0", Profile::ps_2_0}, {"ps_2_a", Profile::ps_2_a}, {"ps_2_b", Profile::ps_2_b}, {"ps_3_0", Profile::ps_3_0},
};

}  // namespace

Profile ProfileFromName(const std::string& name) {
    for (const auto& [n, p] : kProfileNames)
        if (name == n) return p;
    return Profile::Unknown;
}

std::string ProfileName(Profile p) {
    for (const auto& [n, q] : kProfileNames)
        if (q == p) return n;
    return "an unknown profile";
}

// A profile is made for once it has a row here. Pixel shaders 2.0 count
// their texture instructions apart from the 64 arithmetic ones; ps_2_a and
// ps_2_b are the two sets of 2.x limits shader compilers name, the first
// with gradients, any swizzle and loops, the second with more temporaries.
// The 3.0 profiles take as many slots as the device.
const ProfileInfo* FindProfile(Profile p) {
    static const ProfileInfo kProfiles[] = {
        {Profile::vs_1_1, D3DVS_VERSION(1, 1), 12, 96, 128, false, false, 0},
        {Profile::vs_2_0, D3DVS_VERSION(2, 0), 12, 256, 256, true, true, 16},
        {Profile::vs_3_0, D3DVS_VERSION(3, 0), 32, 256, 32768, true, true, 16, false, true, false, true},
        {Profile::ps_2_0, D3DPS_VERSION(2, 0), 12, 32, 64, true, true, 0, true, false, false, false, 32, 3},
        {Profile::ps_2_a, D3DPS_VERSION(2, 1), 22, 32, 512, true, true, 16, true, true, true, false},
        {Profile::ps_2_b, D3DPS_VERSION(2, 1), 32, 32, 512, true, true, 0, true, false, false, false},
        {Profile::ps_3_0, D3DPS_VERSION(3, 0), 32, 224, 32768, true, true, 16, true, true, true, true},
    };
    for (const ProfileInfo& info : kProfiles)
        if (info.profile == p) return &info;
    return nullptr;
}

bool IsRunnable(Profile p) { return FindProfile(p) != nullptr; }

bool IsPixelProfile(Profile p) {
    return p == Profile::ps_1_1 || p == Profile::ps_1_4 || p == Profile::ps_2_0 || p == Profile::ps_2_a ||
           p == Profile::ps_2_b || p == Profile::ps_3_0;
}

namespace {

// ---------------------------------------------------------------- [SECTION] passes

bool IsConstant(RegFile f) { return f == RegFile::Uniform || f == RegFile::Literal; }
// The registers a pixel or vertex brings: v#, and t#, vPos and vFace of pixel shaders.
bool IsInput(RegFile f) { return f == RegFile::Input || f == RegFile::Texture || f == RegFile::Misc; }

// Texture fetches write whole registers, as pixel shaders 2.0 require.
bool IsFetch(DWORD op) { return op == D3DSIO_TEX || op == D3DSIO_TEXLDL || op == D3DSIO_TEXLDD; }

// Swizzle slots of a source that the instruction reads.
int SlotsRead(const IrInstr& in, size_t source) {
    switch (in.op) {
    case D3DSIO_DP3: return 0x7;
    case D3DSIO_DP4:
    case D3DSIO_DST:
    case D3DSIO_LIT: return 0xF;
    case D3DSIO_RCP:
    case D3DSIO_RSQ:
    case D3DSIO_EXP:
    case D3DSIO_LOG:
    case D3DSIO_EXPP:
    case D3DSIO_LOGP: return 0x8;
    // The coordinates as far as the texture's kind reads them, no part of the
    // sampler, and two components of each gradient.
    case D3DSIO_TEX:
    case D3DSIO_TEXLDL:
    case D3DSIO_TEXLDD: return source == 0 ? (1 << in.coords) - 1 : source == 1 ? 0 : 0x3;
    default: return in.mask;
    }
}

// Components of source `k` that the instruction reads, for liveness.
int ReadMask(const IrInstr& in, size_t k) {
    const IrSource& s = in.src[k];
    if (in.op == D3DSIO_LIT) return (1 << s.swizzle[0]) | (1 << s.swizzle[1]) | (1 << s.swizzle[3]);
    if (in.op == D3DSIO_DST) return 0xF;
    int mask = 0, slots = SlotsRead(in, k);
    for (int slot = 0; slot < 4; ++slot)
        if (slots & (1 << slot)) mask |= 1 << s.swizzle[slot];
    return mask;
}

// For each rep the index of its endrep and back; -1 elsewhere.
std::vector<int> MatchLoops(const std::vector<IrInstr>& code) {
    std::vector<int> match(code.size(), -1);
    std::vector<int> open;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i].op == D3DSIO_REP) open.push_back(static_cast<int>(i));
        if (code[i].op == D3DSIO_ENDREP && !open.empty()) {
            match[i] = open.back();
            match[static_cast<size_t>(open.back())] = static_cast<int>(i);
            open.pop_back();
        }
    }
    return match;
}

// How many loops each instruction is inside of.
std::vector<int> LoopDepths(const std::vector<IrInstr>& code) {
    std::vector<int> depth(code.size(), 0);
    int d = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i].op == D3DSIO_ENDREP) --d;
        depth[i] = d;
        if (code[i].op == D3DSIO_REP) ++d;
    }
    return depth;
}

// Copy propagation: a read of temporary components that a mov filled from
// another register reads that register instead, as long as it has not been
// written since. The movs then die. At both ends of a loop every copy that
// involves a temporary the loop writes is forgotten.
void PropagateCopies(std::vector<IrInstr>& code) {
    std::vector<int> match = MatchLoops(code);
    struct Copy {
        bool valid = false;
        RegFile file;
        int index;
        uint8_t comp;
        bool neg;
    };
    std::map<int, std::array<Copy, 4>> copies;  // per temporary, per component
    for (size_t at = 0; at < code.size(); ++at) {
        IrInstr& in = code[at];
        if ((in.op == D3DSIO_REP || in.op == D3DSIO_ENDREP) && match[at] >= 0) {
            size_t from = std::min<size_t>(at, static_cast<size_t>(match[at]));
            size_t to = std::max<size_t>(at, static_cast<size_t>(match[at]));
            std::set<int> written;
            for (size_t j = from; j < to; ++j)
                if (code[j].dstFile == RegFile::Temp) written.insert(code[j].dstIndex);
            for (auto& [temp, comps] : copies)
                for (Copy& c : comps)
                    if (written.count(temp) || (c.valid && c.file == RegFile::Temp && written.count(c.index)))
                        c.valid = false;
            continue;
        }
        for (size_t k = 0; k < in.src.size() && in.op != D3DSIO_TEXKILL; ++k) {
            IrSource& s = in.src[k];
            if (s.file != RegFile::Temp) continue;
            auto it = copies.find(s.index);
            if (it == copies.end()) continue;
            int slots = SlotsRead(in, k);
            IrSource rewritten = s;
            bool ok = true;
            std::optional<std::tuple<RegFile, int, bool>> from;
            for (int slot = 0; slot < 4 && ok; ++slot) {
                if (!(slots & (1 << slot))) continue;
                const Copy& c = it->second[s.swizzle[slot]];
                if (!c.valid) {
                    ok = false;
                    break;
                }
                std::tuple<RegFile, int, bool> key{c.file, c.index, c.neg != s.neg};
                if (from && *from != key) ok = false;
                from = key;
                rewritten.swizzle[slot] = c.comp;
            }
            if (!ok || !from) continue;
            rewritten.file = std::get<0>(*from);
            rewritten.index = std::get<1>(*from);
            rewritten.neg = std::get<2>(*from);
            for (int slot = 0; slot < 4; ++slot)
                if (!(slots & (1 << slot)))
                    rewritten.swizzle[slot] = rewritten.swizzle[std::countr_zero(unsigned(slots))];
            // Keep to one constant and one input register per instruction.
            bool conflict = false;
            for (size_t j = 0; j < in.src.size(); ++j) {
                if (j == k) continue;
                const IrSource& o = in.src[j];
                bool bothConst = IsConstant(o.file) && IsConstant(rewritten.file);
                bool bothInput = IsInput(o.file) && IsInput(rewritten.file);
                if ((bothConst || bothInput) && (o.file != rewritten.file || o.index != rewritten.index))
                    conflict = true;
            }
            if (!conflict) s = rewritten;
        }
        if (in.dstFile != RegFile::Temp) continue;
        // The written components lose their old copies, and copies of them elsewhere die.
        for (auto& [temp, comps] : copies)
            for (Copy& c : comps)
                if (c.valid && c.file == RegFile::Temp && c.index == in.dstIndex && (in.mask & (1 << c.comp)))
                    c.valid = false;
        auto& mine = copies[in.dstIndex];
        for (int slot = 0; slot < 4; ++slot) {
            if (!(in.mask & (1 << slot))) continue;
            mine[slot].valid = false;
            if (in.op == D3DSIO_MOV) {
                const IrSource& s = in.src[0];
                if (!(s.file == RegFile::Temp && s.index == in.dstIndex) && !s.relative)
                    mine[slot] = {true, s.file, s.index, s.swizzle[slot], s.neg};
            }
        }
    }
}

// A temporary that exists only to be copied into an output register is
// computed in the output register directly.
void ForwardOutputs(std::vector<IrInstr>& code) {
    std::vector<int> depth = LoopDepths(code);
    std::map<int, int> reads;
    for (const IrInstr& in : code)
        for (const IrSource& s : in.src)
            if (s.file == RegFile::Temp) ++reads[s.index];
    std::vector<bool> remove(code.size(), false);
    for (size_t m = 0; m < code.size(); ++m) {
        const IrInstr& mov = code[m];
        // A pixel shader's colours and depth are written by mov alone.
        if (mov.op != D3DSIO_MOV || mov.dstFile == RegFile::Temp || mov.dstFile == RegFile::Address ||
            mov.dstFile == RegFile::ColorOut || mov.dstFile == RegFile::DepthOut || mov.src[0].file != RegFile::Temp ||
            mov.src[0].neg || depth[m] > 0)
            continue;
        const IrSource& s = mov.src[0];
        if (reads[s.index] != 1) continue;
        bool identity = true;
        for (int slot = 0; slot < 4; ++slot)
            if ((mov.mask & (1 << slot)) && s.swizzle[slot] != slot) identity = false;
        if (!identity) continue;
        std::vector<size_t> writers;
        bool ok = true;
        for (size_t j = 0; j < m && ok; ++j) {
            if (code[j].dstFile != RegFile::Temp || code[j].dstIndex != s.index) continue;
            if ((code[j].mask & ~mov.mask) != 0 || depth[j] > 0) ok = false;
            for (const IrSource& o : code[j].src)
                if (o.file == RegFile::Temp && o.index == s.index) ok = false;  // outputs cannot be read back
            writers.push_back(j);
        }
        if (!ok || writers.empty()) continue;
        for (size_t j : writers) {
            code[j].dstFile = mov.dstFile;
            code[j].dstIndex = mov.dstIndex;
        }
        remove[m] = true;
    }
    size_t k = 0;
    std::erase_if(code, [&](const IrInstr&) { return remove[k++]; });
}

// A mul whose result only one add reads becomes a mad with that add: one
// instruction slot instead of two, and the same bits, since mad rounds the
// product before it adds as mul does. Only where the mul's temporary is
// written once and read once, nothing between the two writes what the mul
// reads or jumps, and the mad reads no more constant and input registers
// than one of each, so that no copy comes back for the profile's rules.
void FuseMultiplyAdds(std::vector<IrInstr>& code) {
    std::map<int, int> reads, writes;
    for (const IrInstr& in : code) {
        for (const IrSource& s : in.src)
            if (s.file == RegFile::Temp) ++reads[s.index];
        if (in.dstFile == RegFile::Temp) ++writes[in.dstIndex];
    }
    auto flow = [](DWORD op) {
        return op == D3DSIO_REP || op == D3DSIO_ENDREP || op == D3DSIO_BREAK || op == D3DSIO_BREAKC ||
               op == D3DSIO_TEXKILL;
    };
    std::vector<bool> remove(code.size(), false);
    for (size_t m = 0; m < code.size(); ++m) {
        const IrInstr& mul = code[m];
        if (mul.op != D3DSIO_MUL || mul.dstFile != RegFile::Temp || writes[mul.dstIndex] != 1 ||
            reads[mul.dstIndex] != 1)
            continue;
        for (size_t k = m + 1; k < code.size(); ++k) {
            IrInstr& add = code[k];
            if (flow(add.op) || add.dstFile == RegFile::Address) break;
            const auto reader = std::find_if(add.src.begin(), add.src.end(), [&](const IrSource& s) {
                return s.file == RegFile::Temp && s.index == mul.dstIndex;
            });
            if (reader == add.src.end()) {
                const bool overwrites = std::any_of(mul.src.begin(), mul.src.end(), [&](const IrSource& s) {
                    return add.dstFile == s.file && add.dstIndex == s.index;
                });
                if (overwrites) break;
                continue;
            }
            const IrSource product = *reader;
            if (add.op != D3DSIO_ADD || product.neg || product.relative) break;
            const IrSource& other = add.src[reader == add.src.begin() ? 1 : 0];
            // The mul's sources as the add's slots read the product.
            std::vector<IrSource> src = {mul.src[0], mul.src[1], other};
            bool covered = true;
            for (int slot = 0; slot < 4; ++slot) {
                if (!(add.mask & (1 << slot))) continue;
                const uint8_t c = product.swizzle[slot];
                if (!(mul.mask & (1 << c))) covered = false;
                for (int f = 0; f < 2; ++f) src[f].swizzle[slot] = mul.src[f].swizzle[c];
            }
            std::set<std::pair<RegFile, int>> constants, inputs;
            for (const IrSource& s : src) {
                if (IsConstant(s.file)) constants.insert({s.file, s.index});
                if (IsInput(s.file)) inputs.insert({s.file, s.index});
            }
            if (covered && constants.size() <= 1 && inputs.size() <= 1) {
                add.op = D3DSIO_MAD;
                add.src = std::move(src);
                remove[m] = true;
            }
            break;
        }
    }
    size_t k = 0;
    std::erase_if(code, [&](const IrInstr&) { return remove[k++]; });
}

// Scalar instructions read the component in their source's last slot; make
// every slot read it so that the swizzle is a replicate one.
void ReplicateScalarSources(std::vector<IrInstr>& code) {
    for (IrInstr& in : code) {
        if (in.op == D3DSIO_RCP || in.op == D3DSIO_RSQ || in.op == D3DSIO_EXP || in.op == D3DSIO_LOG ||
            in.op == D3DSIO_EXPP || in.op == D3DSIO_LOGP) {
            int slot = 0;
            while (slot < 4 && !(in.mask & (1 << slot))) ++slot;
            uint8_t c = in.src[0].swizzle[std::min(slot, 3)];
            in.src[0].swizzle = {c, c, c, c};
        }
    }
}

// Dead code: walk backwards keeping the live components of each temporary.
// An instruction whose result nobody reads goes; a componentwise one computes
// only the components that are read.
class DeadCode {
public:
    DeadCode(std::vector<IrInstr>& code, int tempCount) : code_(code), match_(MatchLoops(code)), temps_(tempCount) {}

    std::vector<IrInstr> Run() {
        Live live(static_cast<size_t>(temps_), 0);
        Before(0, code_.size(), live, false);  // finds each loop's fixed point
        live.assign(static_cast<size_t>(temps_), 0);
        keep_.assign(code_.size(), true);
        Before(0, code_.size(), live, true);
        std::vector<IrInstr> kept;
        for (size_t i = 0; i < code_.size(); ++i)
            if (keep_[i]) kept.push_back(std::move(code_[i]));
        return kept;
    }

private:
    using Live = std::vector<int>;

    static Live Union(Live a, const Live& b) {
        for (size_t i = 0; i < a.size(); ++i) a[i] |= b[i];
        return a;
    }

    // Turns the live components after [begin, end) into those before it. The
    // first walk finds what lives at each loop's end (what lives after the
    // loop and what lives at its start, to a fixed point); the second uses
    // those, removes dead instructions and narrows masks.
    void Before(size_t begin, size_t end, Live& live, bool apply) {
        for (size_t k = end; k-- > begin;) {
            IrInstr& in = code_[k];
            if (in.op == D3DSIO_ENDREP && match_[k] >= 0) {
                size_t start = static_cast<size_t>(match_[k]);
                if (!apply) {
                    Live after = live, entry(live.size(), 0);
                    while (true) {
                        Live body = Union(after, entry);
                        Before(start + 1, k, body, false);
                        if (body == entry) break;
                        entry = std::move(body);
                    }
                    atEnd_[k] = Union(after, entry);
                    afterLoop_[k] = after;
                    live = Union(entry, after);
                } else {
                    live = atEnd_[k];
                    Before(start + 1, k, live, true);
                    live = Union(live, afterLoop_[k]);  // the loop may run no time at all
                }
                k = start;
                continue;
            }
            if (in.dstFile == RegFile::Temp) {
                int needed = live[in.dstIndex] & in.mask;
                if (!needed) {
                    if (apply) keep_[k] = false;
                    continue;
                }
                // Componentwise instructions compute only what is needed.
                int mask = in.mask;
                if (in.op != D3DSIO_DP3 && in.op != D3DSIO_DP4 && in.op != D3DSIO_LIT && in.op != D3DSIO_DST &&
                    in.op != D3DSIO_EXPP && !IsFetch(in.op))
                    mask = needed;
                if (apply) in.mask = mask;
                live[in.dstIndex] &= ~mask;
                IrInstr narrowed = in;
                narrowed.mask = mask;
                for (size_t j = 0; j < in.src.size(); ++j)
                    if (in.src[j].file == RegFile::Temp) live[in.src[j].index] |= ReadMask(narrowed, j);
                continue;
            }
            for (size_t j = 0; j < in.src.size(); ++j)
                if (in.src[j].file == RegFile::Temp) live[in.src[j].index] |= ReadMask(in, j);
        }
    }

    std::vector<IrInstr>& code_;
    std::vector<int> match_;
    int temps_;
    std::vector<bool> keep_;
    std::map<size_t, Live> atEnd_, afterLoop_;  // by the endrep's index
};

// The swizzles of pixel shaders 2.0 (and of ps_2_b): the identity, the
// replicates and three rotations.
constexpr std::array<std::array<uint8_t, 4>, 8> kPlainSwizzles = {{
    {0, 1, 2, 3},
    {0, 0, 0, 0},
    {1, 1, 1, 1},
    {2, 2, 2, 2},
    {3, 3, 3, 3},
    {1, 2, 0, 3},
    {2, 0, 1, 3},
    {3, 2, 1, 0},
}};

// A plain swizzle that agrees with `s` in the slots read (the identity alone
// when `identityOnly`), written into s; false when there is none.
bool MakePlain(IrSource& s, int slots, bool identityOnly) {
    for (const auto& candidate : kPlainSwizzles) {
        bool fits = true;
        for (int slot = 0; slot < 4; ++slot)
            if ((slots & (1 << slot)) && candidate[static_cast<size_t>(slot)] != s.swizzle[static_cast<size_t>(slot)])
                fits = false;
        if (fits) {
            s.swizzle = candidate;
            return true;
        }
        if (identityOnly) return false;
    }
    return false;
}

// Operands as the profile reads them: one constant register and one input
// register per instruction, extra ones copied to temporaries first. In pixel
// shaders a fetch's coordinates come from a temporary or an input without
// negation, texkill tests a temporary's components as they are, and where
// only plain swizzles exist a source with another one is gathered into a
// temporary a component at a time.
std::vector<IrInstr> LegaliseOperands(std::vector<IrInstr> code, int& tempCount, const ProfileInfo& target) {
    std::vector<IrInstr> legal;
    auto copy = [&](IrSource& s, int slots, bool gather) {
        const int t = tempCount++;
        if (!gather) {
            // The whole register; the source keeps its swizzle and negation.
            legal.push_back({D3DSIO_MOV, RegFile::Temp, t, 0xF, {{s.file, s.index, {0, 1, 2, 3}, false, s.relative}}});
            s.file = RegFile::Temp;
            s.index = t;
            s.relative = false;
            return;
        }
        // One replicate mov per component read, the slots that read it at once.
        for (uint8_t c = 0; c < 4; ++c) {
            int mask = 0;
            for (int slot = 0; slot < 4; ++slot)
                if ((slots & (1 << slot)) && s.swizzle[static_cast<size_t>(slot)] == c) mask |= 1 << slot;
            if (mask)
                legal.push_back(
                    {D3DSIO_MOV, RegFile::Temp, t, mask, {{s.file, s.index, {c, c, c, c}, s.neg, s.relative}}});
        }
        s = {RegFile::Temp, t, {0, 1, 2, 3}, false};
    };
    for (IrInstr& in : code) {
        for (int pass = 0; pass < 2; ++pass) {
            std::optional<std::pair<RegFile, int>> first;
            for (IrSource& s : in.src) {
                if (!(pass == 0 ? IsConstant(s.file) : IsInput(s.file))) continue;
                std::pair<RegFile, int> key{s.file, s.index};
                if (!first) {
                    first = key;
                    continue;
                }
                if (key == *first) continue;
                copy(s, 0xF, false);
            }
        }
        if (IsFetch(in.op)) {
            // Before 3.0 the coordinates are a t# or r# as they are; 3.0 swizzles them.
            IrSource& coords = in.src[0];
            const bool three = (target.version & 0xFFFF) >= 0x300;
            const bool fromRegister =
                coords.file == RegFile::Temp || coords.file == (three ? RegFile::Input : RegFile::Texture);
            IrSource plain = coords;
            if (!fromRegister || coords.neg || (!three && !MakePlain(plain, SlotsRead(in, 0), true)))
                copy(coords, SlotsRead(in, 0), true);
            else
                coords = plain;
        }
        if (in.op == D3DSIO_TEXKILL) {
            IrSource& s = in.src[0];
            IrSource plain = s;
            if (s.file != RegFile::Temp || s.neg || !MakePlain(plain, in.mask, true))
                copy(s, in.mask, true);
            else
                s = plain;
        }
        if (target.pixel && !target.arbitrarySwizzle)
            for (size_t k = 0; k < in.src.size(); ++k) {
                IrSource& s = in.src[k];
                if (s.file == RegFile::Sampler) continue;
                IrSource plain = s;
                if (MakePlain(plain, SlotsRead(in, k), false))
                    s = plain;
                else
                    copy(s, SlotsRead(in, k), true);
            }
        legal.push_back(std::move(in));
    }
    return legal;
}

// Where pixel shaders limit dependent reads: a fetch whose coordinates are a
// temporary is of the first order, one whose coordinates came through a
// fetch of order n of order n + 1, and none may go beyond `limit`.
bool DependentReadsFit(const std::vector<IrInstr>& code, int limit) {
    std::map<int, int> order;  // per temporary: the highest order of the fetches its value came through
    auto of = [&](int temp) {
        auto it = order.find(temp);
        return it == order.end() ? -1 : it->second;
    };
    for (const IrInstr& in : code) {
        int d = -1;
        if (IsFetch(in.op)) {
            d = in.src[0].file == RegFile::Temp ? std::max(1, of(in.src[0].index) + 1) : 0;
            if (d > limit) return false;
        } else {
            for (const IrSource& s : in.src)
                if (s.file == RegFile::Temp) d = std::max(d, of(s.index));
        }
        // A partial write keeps what the register held before.
        if (in.dstFile == RegFile::Temp) order[in.dstIndex] = in.mask == 0xF ? d : std::max(of(in.dstIndex), d);
    }
    return true;
}

// ---------------------------------------------------------------- [SECTION] registers

// Each temporary lives from its first write to its last read; physical
// registers are reused once free. False when more than `maxTemps` are live at once.
bool AllocateTemporaries(std::vector<IrInstr>& code, int tempCount, int maxTemps) {
    std::vector<int> firstUse(static_cast<size_t>(tempCount), INT_MAX), lastUse(static_cast<size_t>(tempCount), -1);
    for (size_t i = 0; i < code.size(); ++i) {
        int at = static_cast<int>(i);
        for (const IrSource& s : code[i].src)
            if (s.file == RegFile::Temp) {
                lastUse[s.index] = at;
                firstUse[s.index] = std::min(firstUse[s.index], at);
            }
        if (code[i].dstFile == RegFile::Temp) firstUse[code[i].dstIndex] = std::min(firstUse[code[i].dstIndex], at);
    }
    // A temporary that lives into a loop is read again by its next run, so it lives to the loop's end.
    std::vector<int> match = MatchLoops(code);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t e = 0; e < code.size(); ++e) {
            if (code[e].op != D3DSIO_ENDREP || match[e] < 0) continue;
            int start = match[e];
            for (size_t t = 0; t < lastUse.size(); ++t)
                if (firstUse[t] < start && lastUse[t] >= start) lastUse[t] = std::max(lastUse[t], static_cast<int>(e));
        }
    std::vector<int> physical(static_cast<size_t>(tempCount), -1);
    std::vector<int> owner(static_cast<size_t>(maxTemps), -1);
    for (size_t i = 0; i < code.size(); ++i) {
        IrInstr& in = code[i];
        for (IrSource& s : in.src)
            if (s.file == RegFile::Temp) s.index = physical[s.index];
        // Free registers whose last read is this instruction before choosing one for its result.
        for (int r = 0; r < maxTemps; ++r)
            if (owner[r] >= 0 && lastUse[owner[r]] <= static_cast<int>(i)) owner[r] = -1;
        if (in.dstFile == RegFile::Temp) {
            int v = in.dstIndex;
            if (physical[v] < 0) {
                int r = 0;
                while (r < maxTemps && owner[r] >= 0) ++r;
                if (r == maxTemps) return false;
                physical[v] = r;
            }
            if (lastUse[v] > static_cast<int>(i)) owner[physical[v]] = v;
            in.dstIndex = physical[v];
        }
    }
    // Copies of a register onto itself, left where two temporaries met in one register.
    std::erase_if(code, [](const IrInstr& in) {
        if (in.op != D3DSIO_MOV || in.dstFile != RegFile::Temp || in.src[0].file != RegFile::Temp ||
            in.src[0].index != in.dstIndex || in.src[0].neg)
            return false;
        for (int slot = 0; slot < 4; ++slot)
            if ((in.mask & (1 << slot)) && in.src[0].swizzle[slot] != slot) return false;
        return true;
    });
    return true;
}

// Constant registers: uniforms bound with register(cN) where they ask, the
// others first-fit around them. Returns each uniform's first register (in the
// order of `uniforms`) and sets `end` past the last one; nullopt on overlap.
std::optional<std::vector<int>> PlaceUniforms(const std::vector<IrUniform>& uniforms, int& end, Diagnostics& diag) {
    std::vector<size_t> order(uniforms.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        bool boundA = uniforms[a].global->constantRegister >= 0, boundB = uniforms[b].global->constantRegister >= 0;
        return boundA > boundB || (boundA == boundB && uniforms[a].first < uniforms[b].first);
    });
    std::vector<bool> occupied;
    std::vector<int> base(uniforms.size(), 0);
    auto fits = [&](int at, int count) {
        for (int r = at; r < at + count; ++r)
            if (r < static_cast<int>(occupied.size()) && occupied[static_cast<size_t>(r)]) return false;
        return true;
    };
    for (size_t i : order) {
        const IrUniform& u = uniforms[i];
        int at = u.global->constantRegister;
        if (at >= 0 && !fits(at, u.count)) {
            diag.Error(u.global->loc, ERR_LIMIT,
                       "the registers of '" + u.global->name + "' overlap those of another uniform");
            return std::nullopt;
        }
        if (at < 0)
            for (at = 0; !fits(at, u.count); ++at) {}
        if (occupied.size() < static_cast<size_t>(at + u.count))
            occupied.resize(static_cast<size_t>(at + u.count), false);
        for (int r = at; r < at + u.count; ++r) occupied[static_cast<size_t>(r)] = true;
        base[i] = at;
    }
    end = static_cast<int>(occupied.size());
    return base;
}

// ---------------------------------------------------------------- [SECTION] encoding

DWORD RegisterType(RegFile f) {
    switch (f) {
    case RegFile::Temp: return D3DSPR_TEMP;
    case RegFile::Input: return D3DSPR_INPUT;
    case RegFile::Uniform:
    case RegFile::Literal: return D3DSPR_CONST;
    case RegFile::RastOut: return D3DSPR_RASTOUT;
    case RegFile::AttrOut: return D3DSPR_ATTROUT;
    case RegFile::TexOut: return D3DSPR_TEXCRDOUT;
    case RegFile::Address: return D3DSPR_ADDR;
    case RegFile::IntUniform:
    case RegFile::IntLiteral: return D3DSPR_CONSTINT;
    case RegFile::Output: return D3DSPR_OUTPUT;
    case RegFile::Texture: return D3DSPR_TEXTURE;
    case RegFile::Misc: return D3DSPR_MISCTYPE;
    case RegFile::ColorOut: return D3DSPR_COLOROUT;
    case RegFile::DepthOut: return D3DSPR_DEPTHOUT;
    case RegFile::Sampler: return D3DSPR_SAMPLER;
    case RegFile::None: break;
    }
    return D3DSPR_TEMP;
}

DWORD RegisterBits(DWORD type, int index) { return shader::RegisterToken(type, static_cast<unsigned>(index)); }

std::vector<DWORD> Encode(const ProfileInfo& target, const IrProgram& program, const std::vector<IrInstr>& code,
                          int literalBase) {
    auto opToken = [&](DWORD op, DWORD params) { return op | (target.lengths ? params << D3DSI_INSTLENGTH_SHIFT : 0); };
    std::vector<DWORD> t;
    t.push_back(target.version);
    auto usageToken = [](DWORD usage, DWORD index) {
        return 0x80000000u | (usage << D3DSP_DCL_USAGE_SHIFT) | (index << D3DSP_DCL_USAGEINDEX_SHIFT);
    };
    // Vertex inputs and those of ps_3_0 carry their semantics; the colours and
    // coordinates of pixel shaders 2.x, vPos and vFace are declared plain.
    const bool three = (target.version & 0xFFFF) >= 0x300;
    for (const IrInput& d : program.inputs) {
        const bool semantic = d.file == RegFile::Input && (!target.pixel || three);
        const DWORD mask = d.file == RegFile::Misc && d.reg == D3DSMO_POSITION ? 0x3u << 16 : D3DSP_WRITEMASK_ALL;
        t.push_back(opToken(D3DSIO_DCL, 2));
        t.push_back(semantic ? usageToken(d.usage, d.usageIndex) : 0x80000000u);
        t.push_back(RegisterBits(RegisterType(d.file), d.reg) | mask);
    }
    for (const IrOutput& o : program.outputs) {
        const bool scalar = o.usage == D3DDECLUSAGE_FOG || o.usage == D3DDECLUSAGE_PSIZE;
        t.push_back(opToken(D3DSIO_DCL, 2));
        t.push_back(usageToken(o.usage, o.usageIndex));
        t.push_back(RegisterBits(D3DSPR_OUTPUT, o.reg) | (scalar ? 0x1u << 16 : D3DSP_WRITEMASK_ALL));
    }
    for (const SamplerBinding& b : program.samplers) {
        t.push_back(opToken(D3DSIO_DCL, 2));
        t.push_back(0x80000000u | b.textureType);
        t.push_back(RegisterBits(D3DSPR_SAMPLER, b.registerIndex) | D3DSP_WRITEMASK_ALL);
    }
    for (size_t i = 0; i < program.literals.size(); ++i) {
        t.push_back(opToken(D3DSIO_DEF, 5));
        t.push_back(RegisterBits(D3DSPR_CONST, literalBase + static_cast<int>(i)) | D3DSP_WRITEMASK_ALL);
        for (float f : program.literals[i]) {
            DWORD bits;
            std::memcpy(&bits, &f, sizeof bits);
            t.push_back(bits);
        }
    }
    for (size_t i = 0; i < program.intLiterals.size(); ++i) {
        t.push_back(opToken(D3DSIO_DEFI, 5));
        t.push_back(RegisterBits(D3DSPR_CONSTINT, static_cast<int>(program.intUniforms.size() + i)) |
                    D3DSP_WRITEMASK_ALL);
        for (int n : program.intLiterals[i]) t.push_back(static_cast<DWORD>(n));
    }
    for (const IrInstr& in : code) {
        // texkill names the register it tests as a destination, its mask the components.
        if (in.op == D3DSIO_TEXKILL) {
            t.push_back(opToken(D3DSIO_TEXKILL, 1));
            t.push_back(RegisterBits(RegisterType(in.src[0].file), in.src[0].index) |
                        (static_cast<DWORD>(in.mask) << 16));
            continue;
        }
        DWORD relatives = static_cast<DWORD>(
            std::count_if(in.src.begin(), in.src.end(), [](const IrSource& s) { return s.relative; }));
        bool destination = in.dstFile != RegFile::None;
        // oDepth is a scalar register written whole, from one component.
        const bool depth = in.dstFile == RegFile::DepthOut;
        t.push_back(opToken(in.op | (in.control << D3DSP_OPCODESPECIFICCONTROL_SHIFT),
                            static_cast<DWORD>(destination + in.src.size()) + (target.relativeToken ? relatives : 0)));
        if (destination)
            t.push_back(RegisterBits(RegisterType(in.dstFile), in.dstIndex) |
                        (static_cast<DWORD>(depth ? 0xF : in.mask) << 16));
        for (IrSource s : in.src) {
            if (depth) s.swizzle = {s.swizzle[0], s.swizzle[0], s.swizzle[0], s.swizzle[0]};
            int index = s.file == RegFile::Literal      ? literalBase + s.index
                        : s.file == RegFile::IntLiteral ? static_cast<int>(program.intUniforms.size()) + s.index
                                                        : s.index;
            DWORD swz = 0;
            for (int k = 0; k < 4; ++k) swz |= static_cast<DWORD>(s.swizzle[k]) << (16 + 2 * k);
            t.push_back(RegisterBits(RegisterType(s.file), index) | swz | (s.neg ? (1u << 24) : 0) |
                        (s.relative ? D3DVS_ADDRMODE_RELATIVE : 0));
            // 2.0 names the address register and its component (a0.x) in a token of its own.
            if (s.relative && target.relativeToken) t.push_back(RegisterBits(D3DSPR_ADDR, 0));
        }
    }
    t.push_back(D3DVS_END());
    return t;
}

}  // namespace

std::optional<CompiledShader> Assemble(IrProgram program, SourceLoc at, Diagnostics& diag) {
    const ProfileInfo* target = FindProfile(program.profile);
    if (!target) {
        diag.Error(at, ERR_PROFILE, "no shader can be made for this profile");
        return std::nullopt;
    }
    std::vector<IrInstr> code = std::move(program.code);
    ReplicateScalarSources(code);
    PropagateCopies(code);
    code = DeadCode(code, program.tempCount).Run();
    FuseMultiplyAdds(code);
    ForwardOutputs(code);
    code = LegaliseOperands(std::move(code), program.tempCount, *target);
    if (target->dependentReads && !DependentReadsFit(code, target->dependentReads)) {
        diag.Error(at, ERR_LIMIT,
                   "a texture is read at coordinates that come through more dependent reads than the " +
                       std::to_string(target->dependentReads) + " orders of " + ProfileName(target->profile) +
                       " allow");
        return std::nullopt;
    }
    if (!AllocateTemporaries(code, program.tempCount, target->temps)) {
        diag.Error(at, ERR_LIMIT,
                   "the shader needs more than " + std::to_string(target->temps) + " temporary registers");
        return std::nullopt;
    }

    // Literal registers that nothing reads once the passes are done are left out.
    {
        std::vector<int> renumbered(program.literals.size(), -1);
        for (const IrInstr& in : code)
            for (const IrSource& s : in.src)
                if (s.file == RegFile::Literal) renumbered[static_cast<size_t>(s.index)] = 0;
        std::vector<std::array<float, 4>> kept;
        for (size_t i = 0; i < renumbered.size(); ++i)
            if (renumbered[i] == 0) {
                renumbered[i] = static_cast<int>(kept.size());
                kept.push_back(program.literals[i]);
            }
        for (IrInstr& in : code)
            for (IrSource& s : in.src)
                if (s.file == RegFile::Literal) s.index = renumbered[static_cast<size_t>(s.index)];
        program.literals = std::move(kept);
    }
    int literalBase = 0;
    std::optional<std::vector<int>> base = PlaceUniforms(program.uniforms, literalBase, diag);
    if (!base) return std::nullopt;
    auto constantRegister = [&](int virtualIndex) {
        for (size_t i = 0; i < program.uniforms.size(); ++i) {
            const IrUniform& u = program.uniforms[i];
            if (virtualIndex >= u.first && virtualIndex < u.first + u.count) return (*base)[i] + virtualIndex - u.first;
        }
        return virtualIndex;
    };
    for (IrInstr& in : code)
        for (IrSource& s : in.src)
            if (s.file == RegFile::Uniform) s.index = constantRegister(s.index);
    if (const int constants = literalBase + static_cast<int>(program.literals.size()); constants > target->constants) {
        diag.Error(at, ERR_LIMIT,
                   "the shader needs " + std::to_string(constants) + " constant registers, more than the " +
                       std::to_string(target->constants) + " of " + ProfileName(target->profile));
        return std::nullopt;
    }
    // Pixel shaders 2.0 count texture instructions apart.
    int slots = 0, textureSlots = 0;
    for (const IrInstr& in : code)
        (target->textureSlots && (IsFetch(in.op) || in.op == D3DSIO_TEXKILL) ? textureSlots : slots) +=
            shader::FindOpcode(in.op)->slots;
    const char* kind = target->textureSlots ? " arithmetic" : "";
    if (slots > target->instructions) {
        diag.Error(at, ERR_LIMIT,
                   "the shader needs " + std::to_string(slots) + kind + " instruction slots, more than the " +
                       std::to_string(target->instructions) + " of " + ProfileName(target->profile));
        return std::nullopt;
    }
    if (textureSlots > target->textureSlots) {
        diag.Error(at, ERR_LIMIT,
                   "the shader needs " + std::to_string(textureSlots) + " texture instruction slots, more than the " +
                       std::to_string(target->textureSlots) + " of " + ProfileName(target->profile));
        return std::nullopt;
    }
    if (static_cast<int>(program.intUniforms.size() + program.intLiterals.size()) > target->intConstants) {
        diag.Error(at, ERR_LIMIT,
                   "the shader needs more than " + std::to_string(target->intConstants) + " integer registers");
        return std::nullopt;
    }

    CompiledShader out;
    out.tokens = Encode(*target, program, code, literalBase);
    for (size_t i = 0; i < program.uniforms.size(); ++i)
        out.constants.push_back({program.uniforms[i].global, (*base)[i], program.uniforms[i].count});
    // Integer registers are numbered in the order the loops met their uniforms.
    for (size_t i = 0; i < program.intUniforms.size(); ++i)
        out.constants.push_back({program.intUniforms[i].global, static_cast<int>(i), 1, RegisterSet::Int4});
    for (const SamplerBinding& b : program.samplers)
        out.constants.push_back({b.global, b.registerIndex, 1, RegisterSet::Sampler});
    out.samplers = program.samplers;
    std::sort(out.constants.begin(), out.constants.end(),
              [](const ConstantBinding& a, const ConstantBinding& b) { return a.registerIndex < b.registerIndex; });
    return out;
}

}  // namespace umbra::fx
