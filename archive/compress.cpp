// Both FA2 block writers, and what they share: the stream of control words
// and data bytes and the codes written into it, and the repeats found with
// archive/match_chain.h (one prefix hash, one chain type).
//
// The greedy writer (CompressBlock) writes the blocks of the original
// packages, byte for byte. At every position it needs the longest earlier
// match (at most 282 bytes, at most 8192 back) and, among equally long ones,
// the nearest. Three indexes give exactly that without looking at every
// distance:
//   - a chain of earlier positions with the same 8-byte prefix: any match of
//     8 bytes or more is on it, so walking it newest first and keeping only
//     strictly longer matches yields the answer whenever one exists;
//   - otherwise a chain of positions with the same 3-byte prefix, on which
//     every match of 3 to 7 bytes lies;
//   - otherwise the newest position with the same 2-byte prefix.
// A walk stops at the window's edge or when no longer match can exist.
// Where 3-byte walks grow long (few symbols, no long repeat in reach), a
// chain of 5-byte prefixes is kept too, between the two.
//
// The best writer (CompressBlockBest) writes the smallest block the format
// allows, up to the packing of control bits into words: the cheapest path
// over every position, whose edges are a literal, the nearest 2-byte repeat
// and the nearest repeat of each longer length, found on six chains of
// prefixes from 3 to 32 bytes (StepFinder).
#include "archive/compress.h"

#include "archive/format.h"
#include "archive/match_chain.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <tuple>
#include <utility>

namespace {

constexpr size_t Window = BlockWindow;

class BitStream {
  public:
    // Room for `reserve` bytes taken at once, so that the block is not moved
    // while it grows up to them; pages are used only as the block reaches
    // them.
    explicit BitStream(size_t reserve) { out_.reserve(reserve); }
    // Room for the whole block of `size` bytes at worst: every byte a literal
    // (9 bits each, in words of 32), and the end marker.
    static size_t WorstBlock(size_t size) { return size + size / 8 + 4 * ControlWordBytes; }

    void Bit(uint32_t bit) { Bits(bit, 1); }
    // The low count bits of value, the highest first. The word being filled
    // is kept here and stored in its place when the next one starts: its
    // place is taken when its first bit is written, so data bytes written
    // since follow it.
    void Bits(uint32_t value, int count) {
        while (count > 0) {
            if (bitsInWord_ == ControlWordBits || wordAt_ == NoWord) {
                StoreWord();
                wordAt_ = out_.size();
                out_.insert(out_.end(), ControlWordBytes, 0);
                bitsInWord_ = 0;
                word_ = 0;
            }
            const int take = std::min(count, static_cast<int>(ControlWordBits - bitsInWord_));
            const auto field =
                static_cast<uint32_t>((value >> (count - take)) & ((uint64_t{1} << take) - 1));
            word_ |= field << (ControlWordBits - bitsInWord_ - static_cast<uint32_t>(take));
            bitsInWord_ += static_cast<uint32_t>(take);
            count -= take;
        }
    }
    void Byte(uint32_t value) { out_.push_back(static_cast<uint8_t>(value)); }

    // The end marker, then a single 1 bit where the last word has room.
    void Finish() {
        Bits(0b011, 3);
        Byte(EndMarkerHigh);
        Bits(EndMarkerLow, WideShortLowBits);
        if (bitsInWord_ < ControlWordBits) {
            Bit(1);
        }
        StoreWord();
        wordAt_ = NoWord;
    }

    // The block's length so far (given and held).
    uint64_t Length() const { return given_ + out_.size(); }
    // Gives output the bytes that are final: all before the word being
    // filled, or all once finished.
    void Give(const BlockSink& output) {
        const size_t final = wordAt_ == NoWord ? out_.size() : wordAt_;
        if (final == 0) {
            return;
        }
        output(std::span<const uint8_t>(out_.data(), final));
        out_.erase(out_.begin(), out_.begin() + static_cast<ptrdiff_t>(final));
        given_ += final;
        if (wordAt_ != NoWord) {
            wordAt_ = 0;
        }
    }
    // The whole block, once finished and nothing given.
    std::vector<uint8_t> Take() { return std::move(out_); }

  private:
    static constexpr size_t NoWord = SIZE_MAX;
    // The word being filled, little-endian, its first bit the highest.
    void StoreWord() {
        if (wordAt_ != NoWord) {
            for (uint32_t i = 0; i < ControlWordBytes; ++i) {
                out_[wordAt_ + i] = static_cast<uint8_t>(word_ >> (8 * i));
            }
        }
    }
    std::vector<uint8_t> out_;
    uint64_t given_ = 0;
    uint32_t word_ = 0;
    size_t wordAt_ = NoWord;
    uint32_t bitsInWord_ = 0;
};

void WriteLiteral(BitStream& s, uint8_t byte) {
    s.Bit(1);
    s.Byte(byte);
}

// A state the writers themselves rule out, whatever their input: a code
// that the format cannot hold (a short match at 2304 would even read as the
// end marker), or a cheapest path that does not lead back to the start.
[[noreturn]] void Fault(const char* what) {
    throw WriterFault(std::string("block writer fault: ") + what);
}

void WriteShortMatch(BitStream& s, size_t distance) {
    if (distance == 0 || distance > ShortMatchReach) {
        Fault("a short match's distance outside 1 to 2303");
    }
    s.Bits(0b01, 2);
    if (distance <= NearShortReach) {
        s.Bit(0);
        s.Byte(static_cast<uint32_t>(distance - 1));
    } else {
        size_t offset = distance - WideShortFirst;
        s.Bit(1);
        s.Byte(static_cast<uint32_t>(offset >> WideShortLowBits));
        s.Bits(offset & ((1u << WideShortLowBits) - 1), WideShortLowBits);
    }
}

// How many selecting bits entry `index` of a table of `count` codes takes:
// index zero bits, then a 1 unless it is the last entry.
constexpr uint32_t SelectorBits(uint32_t index, uint32_t count) {
    return index + (index + 1 < count ? 1 : 0);
}
// The selecting bits as a value of that many bits: the final 1, if any.
constexpr uint32_t SelectorValue(uint32_t index, uint32_t count) {
    return index + 1 < count ? 1 : 0;
}

// The distance range of a long match's distance.
uint32_t DistanceRangeOf(size_t distance) {
    if (distance == 0 || distance > BlockWindow) {
        Fault("a long match's distance outside 1 to 8192");
    }
    uint32_t r = 0;
    while (distance >= DistanceRangeEnd(DistanceRanges[r])) {
        ++r;
    }
    return r;
}

// The control bits before the distance byte go in one field, and those
// after it in another, so that a control word begun by either lies where
// the format expects it: before the byte, or after it.
void WriteLongMatch(BitStream& s, size_t distance, size_t length) {
    if (length < ShortestLongMatch || length > LongestMatch) {
        Fault("a long match's length outside 3 to 282");
    }
    const uint32_t r = DistanceRangeOf(distance);
    const DistanceRange& range = DistanceRanges[r];
    const uint32_t offset = static_cast<uint32_t>(distance - range.First);
    // 0,0 (a long match) and the range's selecting bits.
    s.Bits(SelectorValue(r, DistanceRangeCount),
           static_cast<int>(2 + SelectorBits(r, DistanceRangeCount)));
    s.Byte(offset >> range.LowBits);

    uint32_t l = 0;
    while (length >= LengthCodeEnd(LengthCodes[l])) {
        ++l;
    }
    const LengthCode& code = LengthCodes[l];
    const uint32_t extra = static_cast<uint32_t>(length - code.First);
    const uint32_t selectBits = SelectorBits(l, LengthCodeCount);
    // The distance's low bits, the length's selecting bits, and its extra
    // bits; the last code's extra value is a data byte instead.
    uint32_t field =
        (offset & ((1u << range.LowBits) - 1)) << selectBits | SelectorValue(l, LengthCodeCount);
    uint32_t fieldBits = range.LowBits + selectBits;
    const bool lastCode = l + 1 == LengthCodeCount;
    if (!lastCode) {
        field = field << code.ExtraBits | extra;
        fieldBits += code.ExtraBits;
    }
    s.Bits(field, static_cast<int>(fieldBits));
    if (lastCode) {
        s.Byte(extra);
    }
}

// ---- The greedy writer -----------------------------------------------------

struct Match {
    size_t length = 0;
    size_t distance = 0;
};

class MatchFinder {
  public:
    // The input's bytes from data on, up to end: those the positions found
    // and added need, at least (the window behind them, the longest match
    // and the longest prefix ahead).
    MatchFinder(const uint8_t* data, size_t end)
        : data_(data), end_(end), long_(data), short_(data), pairs_(data) {}

    // The most bytes ahead of a position that Find and Add read.
    static constexpr size_t Ahead = LongestMatch + 8;

    // The longest match at pos (nearest among equals); every earlier position
    // must have been added.
    Match Find(size_t pos) {
        // Data of few symbols with no long repeat in reach walks long 3-byte
        // chains at every position. Once the walks of a stretch of positions
        // grow that long, a chain of 5-byte prefixes is kept as well, from
        // the window's start on: matches of 5 to 7 bytes come from it, and
        // the 3-byte walk then stops at 4 bytes, which few symbols soon
        // reach. The answer is the same either way.
        if (!middle_ && ++found_ == SurveyPositions) {
            if (walked_ > SurveyPositions * LongWalk) {
                StartMiddleChain(pos);
            }
            found_ = 0;
            walked_ = 0;
        }
        size_t limit = std::min<size_t>(LongestMatch, end_ - pos);
        // A shorter result of a walk comes from a hash collision and is
        // dropped: the next index finds every match of that length.
        if (limit >= LongChain::Prefix) {
            Match best = Longest(long_, pos, limit);
            if (best.length >= LongChain::Prefix) {
                return best;
            }
            // No match reaches 8 bytes, so one of 7 cannot be beaten.
            limit = LongChain::Prefix - 1;
        }
        if (middle_ && limit >= MiddleChain::Prefix) {
            Match best = Longest(*middle_, pos, limit);
            if (best.length >= MiddleChain::Prefix) {
                return best;
            }
            limit = MiddleChain::Prefix - 1;
        }
        if (limit >= ShortChain::Prefix) {
            Match best = Longest(short_, pos, limit, &walked_);
            if (best.length >= ShortChain::Prefix) {
                return best;
            }
        }
        if (limit >= ShortMatchLength) {
            const size_t distance = pairs_.NearestDistance(pos);
            if (distance != 0 && distance <= Window) {
                return {ShortMatchLength, distance};
            }
        }
        return {};
    }

    void Add(size_t pos) {
        const size_t left = end_ - pos;
        if (left >= LongChain::Prefix) {
            long_.Link(pos);
        }
        if (middle_ && left >= MiddleChain::Prefix) {
            middle_->Link(pos);
        }
        if (left >= ShortChain::Prefix) {
            short_.Link(pos);
        }
        if (left >= ShortMatchLength) {
            pairs_.Link(pos);
        }
    }

    // The bytes have moved back by shift (matching::RebasePositions), and
    // positions count from their new place.
    void Rebase(size_t shift) {
        long_.Rebase(shift);
        short_.Rebase(shift);
        pairs_.Rebase(shift);
        if (middle_) {
            middle_->Rebase(shift);
        }
        end_ -= shift;
    }

  private:
    static constexpr unsigned HashBits = 16;
    using LongChain = matching::PrefixChain<8, HashBits>;
    using MiddleChain = matching::PrefixChain<5, HashBits>;
    using ShortChain = matching::PrefixChain<3, HashBits>;
    static_assert(Ahead >= LongestMatch + LongChain::Prefix, "a match, then the prefixes added");
    // Finds surveyed at a time, and the candidates a find's 3-byte
    // walk may visit on average before the 5-byte chain is started.
    static constexpr size_t SurveyPositions = 1024;
    static constexpr size_t LongWalk = 48;

    // The 5-byte chain of every position from the window's start up to pos.
    void StartMiddleChain(size_t pos) {
        middle_ = std::make_unique<MiddleChain>(data_);
        for (size_t p = pos > Window ? pos - Window : 0; p < pos; ++p) {
            if (end_ - p >= MiddleChain::Prefix) {
                middle_->Link(p);
            }
        }
    }

    // The longest match on the chain, up to limit bytes; the positions it
    // visited are added to *visited when given.
    template <typename Chain>
    static Match Longest(const Chain& chain, size_t pos, size_t limit, size_t* visited = nullptr) {
        Match best;
        const matching::WalkEnd end =
            chain.Walk(pos, 0, limit, limit, [&best](size_t length, size_t distance) {
                best = {length, distance};
            });
        if (visited != nullptr) {
            *visited += end.visited;
        }
        return best;
    }

    const uint8_t* data_;
    size_t end_;
    LongChain long_;
    ShortChain short_;
    matching::PairTable pairs_;
    // Once the survey asks for it. Held by pointer: GCC 12 at -O3 takes the
    // members of a std::optional of it for uninitialised (-Wmaybe-uninitialized).
    std::unique_ptr<MiddleChain> middle_;
    size_t found_ = 0;  // positions of this survey
    size_t walked_ = 0; // 3-byte candidates they visited
};

// ---- The best writer -------------------------------------------------------

// A repeat found at one position: the nearest distance that repeats
// `length` bytes, where no nearer distance repeats as many.
struct Step {
    uint32_t length;
    uint32_t distance;
};

// For every position in turn, the nearest distance of each new longest
// repeat (3 bytes or more), and the nearest 2-byte repeat.
//
// A chain per prefix length in StepChains links every position to the
// previous one whose prefix of that length hashes alike, so each chain holds,
// newest first, every repeat at least that long. A repeat longer than the
// best so far is looked for on the chain of the longest prefix that does not
// exceed best + 1: the walk passes over far fewer candidates that could not
// beat best than one 3-byte chain would. Each chain is walked from its head.
// A candidate newer than the last repeat found cannot be longer than it (the
// walk before would have met it first), so starting there loses nothing and
// only passes over hash collisions.
constexpr unsigned StepHashBits = 15; // the window holds 8192 positions
template <size_t... Prefixes>
using ChainsOf = std::tuple<matching::PrefixChain<Prefixes, StepHashBits>...>;
using StepChains = ChainsOf<3, 4, 6, 8, 16, 32>;
constexpr size_t StepLevels = std::tuple_size_v<StepChains>;

// Calls each(level) with each level of StepChains as a constant, in order,
// while it returns true.
template <typename Each, size_t... Level>
void ForLevels(Each&& each, std::index_sequence<Level...>) {
    (each(std::integral_constant<size_t, Level>{}) && ...);
}
template <typename Each> void ForLevels(Each&& each) {
    ForLevels(each, std::make_index_sequence<StepLevels>{});
}

class StepFinder {
  public:
    explicit StepFinder(std::span<const uint8_t> data)
        : data_(data), chains_(MakeChains(data.data(), std::make_index_sequence<StepLevels>{})),
          pairs_(data.data()) {}

    // Steps at pos, by growing length and distance; every earlier position
    // must have been added.
    void Find(size_t pos, std::vector<Step>& steps) const {
        steps.clear();
        const size_t limit = std::min<size_t>(LongestMatch, data_.size() - pos);
        size_t best = ShortestLongMatch - 1;
        auto step = [&steps](size_t length, size_t distance) {
            steps.push_back({static_cast<uint32_t>(length), static_cast<uint32_t>(distance)});
        };
        // Up to the next chain's prefix less one on each chain; a chain that
        // ends first holds no longer repeat, and neither do the later ones.
        ForLevels([&](auto level) {
            if (best >= limit) {
                return false;
            }
            size_t until = limit;
            if constexpr (level + 1 < StepLevels) {
                until = std::min(limit, std::tuple_element_t<level + 1, StepChains>::Prefix - 1);
            }
            if (best >= until) {
                return true;
            }
            best = std::get<level>(chains_).Walk(pos, best, until, limit, step).longest;
            return best >= until;
        });
    }

    // The distance of the nearest 2-byte repeat at pos, or 0.
    size_t NearestPair(size_t pos) const {
        if (data_.size() - pos < ShortMatchLength) {
            return 0;
        }
        return pairs_.NearestDistance(pos);
    }

    void Add(size_t pos) {
        const size_t left = data_.size() - pos;
        // The prefixes grow, so the first that does not fit ends it.
        ForLevels([&](auto level) {
            auto& chain = std::get<level>(chains_);
            if (left < chain.Prefix) {
                return false;
            }
            chain.Link(pos);
            return true;
        });
        if (left >= ShortMatchLength) {
            pairs_.Link(pos);
        }
    }

  private:
    template <size_t... Level>
    static StepChains MakeChains(const uint8_t* data, std::index_sequence<Level...>) {
        return StepChains((static_cast<void>(Level), data)...);
    }

    std::span<const uint8_t> data_;
    StepChains chains_;
    matching::PairTable pairs_;
};

// Costs in bits: a data byte is 8, a control bit 1.
constexpr uint32_t LiteralCost = 1 + 8;
constexpr uint32_t NearShortCost = 3 + 8;
constexpr uint32_t WideShortCost = 3 + 8 + WideShortLowBits;

// A long match's distance code: 0,0, the range's selecting bits, the byte
// and the low bits.
uint32_t LongDistanceCost(size_t distance) {
    const uint32_t r = DistanceRangeOf(distance);
    return 2 + SelectorBits(r, DistanceRangeCount) + 8 + DistanceRanges[r].LowBits;
}

// The length code of each length from 3 to 282: selecting bits and the
// extra bits, or the length byte.
struct LengthCosts {
    uint8_t bits[LongestMatch + 1];
};
constexpr LengthCosts MakeLengthCosts() {
    LengthCosts costs{};
    for (uint32_t l = 0; l < LengthCodeCount; ++l) {
        for (uint32_t length = LengthCodes[l].First; length < LengthCodeEnd(LengthCodes[l]);
             ++length) {
            costs.bits[length] =
                static_cast<uint8_t>(SelectorBits(l, LengthCodeCount) + LengthCodes[l].ExtraBits);
        }
    }
    return costs;
}
constexpr LengthCosts LengthCost = MakeLengthCosts();

// A code on the path: the length it covers and its distance (0: literal).
static_assert(BlockWindow <= 0xFFFF, "a distance fits the low 16 bits");
uint32_t PackChoice(uint32_t length, uint32_t distance) {
    return length << 16 | distance;
}

// Lengths from here to LongestMatch all cost the same bits (the last length
// code and its byte).
constexpr size_t FlatLengthsFrom = LengthCodes[LengthCodeCount - 1].First;
static_assert(LengthCost.bits[FlatLengthsFrom] == LengthCost.bits[LongestMatch]);

// A long match from `start` at one distance to every position in [from, to],
// all at the same cost: the lengths of the last length code.
struct Span {
    uint64_t bits;
    uint32_t start;
    uint32_t distance;
    uint32_t from;
    uint32_t to;
    bool operator>(const Span& other) const {
        return std::tie(bits, start, distance) > std::tie(other.bits, other.start, other.distance);
    }
};

// Tells a BlockProgress about every mebibyte gone through, and the rest at
// the end.
class ProgressTeller {
  public:
    explicit ProgressTeller(const BlockProgress& progress) : progress_(progress) {}
    void At(size_t pos) {
        if (pos - told_ >= Step) {
            Tell(pos);
        }
    }
    void Tell(size_t pos) {
        if (progress_ && pos > told_) {
            progress_(pos - told_);
        }
        told_ = pos;
    }

  private:
    static constexpr size_t Step = size_t{1} << 20;
    const BlockProgress& progress_;
    size_t told_ = 0;
};

} // namespace

std::vector<uint8_t> CompressBlockBest(std::span<const uint8_t> data,
                                       const BlockProgress& progress) {
    const size_t n = data.size();
    ProgressTeller teller(progress);
    // cost[p]: the fewest bits that code the first p bytes. Edges reach at
    // most LongestMatch ahead, so a ring of costs suffices; choice[p] keeps
    // the last code of that cheapest way. Long matches of the last length
    // code cost the same for every length, so each repeat's such lengths are
    // one span, kept until it ends: a run of N repeated bytes then costs
    // N spans instead of N x LongestMatch edges.
    constexpr size_t Ring = 512;
    static_assert(Ring > LongestMatch && (Ring & (Ring - 1)) == 0);
    constexpr uint64_t Unreached = UINT64_MAX;
    std::vector<uint64_t> cost(Ring, Unreached);
    std::vector<uint32_t> choice(n + 1, 0);
    std::vector<std::vector<Span>> starting(Ring); // spans by their first position
    std::priority_queue<Span, std::vector<Span>, std::greater<Span>> spans;
    cost[0] = 0;
    StepFinder finder(data);
    std::vector<Step> steps;
    auto relax = [&](size_t to, uint64_t bits, uint32_t length, uint32_t distance) {
        uint64_t& slot = cost[to & (Ring - 1)];
        if (bits < slot) {
            slot = bits;
            choice[to] = PackChoice(length, distance);
        }
    };
    for (size_t pos = 0;; ++pos) {
        teller.At(pos);
        // The cheapest span that covers pos.
        for (const Span& span : starting[pos & (Ring - 1)]) {
            spans.push(span);
        }
        starting[pos & (Ring - 1)].clear();
        while (!spans.empty() && spans.top().to < pos) {
            spans.pop();
        }
        if (!spans.empty()) {
            const Span& span = spans.top();
            relax(pos, span.bits, static_cast<uint32_t>(pos - span.start), span.distance);
        }
        if (pos == n) {
            break;
        }
        const uint64_t here = cost[pos & (Ring - 1)];
        cost[pos & (Ring - 1)] = Unreached; // the slot of pos + Ring
        relax(pos + 1, here + LiteralCost, 1, 0);
        if (const size_t pair = finder.NearestPair(pos); pair != 0 && pair <= ShortMatchReach) {
            relax(pos + 2, here + (pair <= NearShortReach ? NearShortCost : WideShortCost),
                  ShortMatchLength, static_cast<uint32_t>(pair));
        }
        finder.Find(pos, steps);
        size_t length = ShortestLongMatch;
        for (const Step& step : steps) {
            const uint64_t base = here + LongDistanceCost(step.distance);
            for (; length <= step.length && length < FlatLengthsFrom; ++length) {
                relax(pos + length, base + LengthCost.bits[length], static_cast<uint32_t>(length),
                      step.distance);
            }
            if (length <= step.length) {
                starting[(pos + length) & (Ring - 1)].push_back(
                    {base + LengthCost.bits[FlatLengthsFrom], static_cast<uint32_t>(pos),
                     step.distance, static_cast<uint32_t>(pos + length),
                     static_cast<uint32_t>(pos + step.length)});
                length = step.length + 1;
            }
        }
        finder.Add(pos);
    }

    // The path back from the end, then its codes in order.
    std::vector<uint32_t> path;
    for (size_t pos = n; pos > 0;) {
        // Every position is reached (a literal reaches the next), so each
        // one's cheapest code starts at or after the start.
        const size_t length = choice[pos] >> 16;
        if (length == 0 || length > pos) {
            Fault("the cheapest path does not lead back to the start");
        }
        path.push_back(choice[pos]);
        pos -= length;
    }
    teller.Tell(n);
    BitStream stream(BitStream::WorstBlock(n));
    size_t pos = 0;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const uint32_t length = *it >> 16;
        const uint32_t distance = *it & 0xFFFF;
        if (distance == 0) {
            WriteLiteral(stream, data[pos]);
        } else if (length == ShortMatchLength) {
            WriteShortMatch(stream, distance);
        } else {
            WriteLongMatch(stream, distance, length);
        }
        pos += length;
    }
    stream.Finish();
    return stream.Take();
}

std::vector<uint8_t> CompressBlockWith(BlockWriter writer, std::span<const uint8_t> data,
                                       const BlockProgress& progress) {
    return writer == BlockWriter::Best ? CompressBlockBest(data, progress)
                                       : CompressBlock(data, progress);
}

namespace {

// Codes the positions from pos on while they are before until (a match may
// take the last one past it), adding each to the finder, and returns where
// it stopped. base is the input offset of position 0, for progress.
size_t CodeGreedily(MatchFinder& finder, BitStream& stream, const uint8_t* data, size_t pos,
                    size_t until, ProgressTeller& teller, uint64_t base) {
    while (pos < until) {
        teller.At(base + pos);
        Match match = finder.Find(pos);
        size_t step = 1;
        if (match.length >= ShortestLongMatch) {
            WriteLongMatch(stream, match.distance, match.length);
            step = match.length;
        } else if (match.length == ShortMatchLength && match.distance <= ShortMatchReach) {
            WriteShortMatch(stream, match.distance);
            step = 2;
        } else {
            WriteLiteral(stream, data[pos]);
        }
        for (size_t end = pos + step; pos < end; ++pos) {
            finder.Add(pos);
        }
    }
    return pos;
}

} // namespace

std::vector<uint8_t> CompressBlock(std::span<const uint8_t> data, const BlockProgress& progress) {
    BitStream stream(BitStream::WorstBlock(data.size()));
    MatchFinder finder(data.data(), data.size());
    ProgressTeller teller(progress);
    CodeGreedily(finder, stream, data.data(), 0, data.size(), teller, 0);
    teller.Tell(data.size());
    stream.Finish();
    return stream.Take();
}

bool CompressBlockStream(size_t size, const BlockSource& input, const BlockSink& output,
                         uint64_t giveUpAt, const BlockProgress& progress) {
    // The input passes through a buffer that keeps the window behind the
    // position being coded and MatchFinder::Ahead bytes before it. Once the
    // coding reaches that margin the bytes move back by a multiple of
    // ChainSlots that keeps the window, and the buffer is filled again.
    constexpr size_t Capacity = 128 * matching::ChainSlots;
    constexpr size_t Ahead = MatchFinder::Ahead;
    static_assert(Capacity - Ahead - Window >= matching::ChainSlots, "every move frees slots");
    std::vector<uint8_t> buffer(std::min(Capacity, size));
    size_t filled = 0;
    uint64_t base = 0; // the input offset of buffer[0]
    auto fill = [&] {
        const size_t count =
            static_cast<size_t>(std::min<uint64_t>(buffer.size() - filled, size - base - filled));
        input(std::span<uint8_t>(buffer.data() + filled, count));
        filled += count;
    };
    fill();
    BitStream stream(BitStream::WorstBlock(buffer.size()));
    MatchFinder finder(buffer.data(), size);
    ProgressTeller teller(progress);
    size_t pos = 0;
    for (;;) {
        const bool last = base + filled == size;
        pos = CodeGreedily(finder, stream, buffer.data(), pos, last ? filled : filled - Ahead,
                           teller, base);
        if (stream.Length() >= giveUpAt) {
            return false;
        }
        if (last) {
            break;
        }
        stream.Give(output);
        const size_t shift = (pos - Window) / matching::ChainSlots * matching::ChainSlots;
        std::memmove(buffer.data(), buffer.data() + shift, filled - shift);
        filled -= shift;
        pos -= shift;
        base += shift;
        finder.Rebase(shift);
        fill();
    }
    teller.Tell(size);
    stream.Finish();
    if (stream.Length() >= giveUpAt) {
        return false;
    }
    stream.Give(output);
    return true;
}
