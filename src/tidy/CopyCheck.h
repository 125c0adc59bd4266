#pragma once

#include "ColourPlaces.h"
#include "CopyColours.h"
#include "GreyPlaces.h"
#include "platform/FeaturePrint.h"

#include <optional>
#include <vector>

// Whether one picture is a copy of another: re-encoded, resized, brightened
// or darkened, turned grey, recoloured by a filter, cropped by a few percent,
// or a frame of the same burst. Prints only say that two pictures look
// alike; pictures of one layout (receipts of a shop, pages of a form, QR
// codes, star fields, one photo under other captions) look as alike as
// copies do, and differ only in their detail.
//
// The check compares the pictures' detail (FeaturePrint::Detail). The grey is
// high-passed and cut into blocks; where each block of one picture lies in
// the other is found (at half the size, then around that place), and the
// places are fitted with one shift and one stretch along each axis, as a
// crop or a resize leaves a copy. Laid over each other so, as wholes, every
// block is compared with what lies at its place: a copy matches everywhere,
// a little less at the ring a crop takes; a different picture of one layout
// (another name on a card, other hands on a clock, a few other figures on a
// form) fails where it differs, however alike the rest is. A block's match
// is its normalised correlation, so a tone curve, a grey copy or a colour
// filter leaves it. A picture whose detail is all faint (a smooth photo) is
// judged at half the size, or, fainter still, by the whole of its detail
// pooled. Colour is compared cell by cell once each picture's cast is undone,
// so that a warm or cool filter leaves it, and not at all when a picture is
// grey or tinted in one hue all over (sepia) (see CopyColours); and place by
// place where the pictures lie over each other, so that a small object of
// another colour tells too, and by the hue of a place that stands out in
// colour, so that a mark smaller than a place tells whatever share of it
// it covers (see ColourPlaces). It needs nothing but
// the two details, so what it decides never waits for text recognition.
namespace CopyCheck {

// What the check decides is kept in the library, pair by pair: any change to
// what it decides changes `version`, so that every kept verdict is made again.
inline constexpr int version = 11;

// A picture's coarse layout: what orders the pictures worth checking, never
// what decides. Made from the detail alone, at a small part of the cost of
// preparing it to compare.
class Layout {
public:
    Layout() = default;
    explicit Layout(const FeaturePrint::Detail& detail);
    bool isEmpty() const { return cells_.empty(); }
    // How alike two layouts are, from -1 to 1; -1 when either is empty.
    float likeness(const Layout& other) const;

private:
    friend class Prepared;
    std::vector<float> cells_;
};

// A picture's detail made ready to compare; empty when it has none (a print
// stored without its detail).
class Prepared {
public:
    Prepared() = default;
    explicit Prepared(const FeaturePrint::Detail& detail);
    bool isEmpty() const { return fine_.highPass.empty(); }

    const Layout& layout() const { return layout_; }
    const CopyColours::Colours& colours() const { return colours_; }
    const ColourPlaces::Places& places() const { return places_; }
    const GreyPlaces::Places& greyPlaces() const { return greyPlaces_; }
    // The grey at the full size, detailEdge² values from 0 black to 1 white.
    const std::vector<float>& grey() const { return fine_.grey; }

    // The grey high-passed at one size, and the grey itself.
    struct Level {
        int edge = 0;
        std::vector<float> highPass;
        std::vector<float> grey;
    };
    // The full and the half size, which lay two pictures over each other.
    const Level& fineLevel() const { return fine_; }
    const Level& coarseLevel() const { return coarse_; }

private:
    friend struct Comparison;
    Level fine_;
    Level coarse_;
    Layout layout_;
    CopyColours::Colours colours_;
    ColourPlaces::Places places_;
    GreyPlaces::Places greyPlaces_;
    // The mean of the grey, from 0 black to 1 white, and how far it spreads
    // around it (its standard deviation).
    float meanGrey_ = 0;
    float greySpread_ = 0;
};

// How alike two pictures are, the worse of the two ways; as it comes, it is
// that of two copies (see compare).
struct Likeness {
    // The weighted mean of the solid blocks' correlations, from -1 to 1.
    double structure = 1;
    // The share of the solid detail in blocks that do not match, from 0 to 1.
    double differing = 0;
    // The worst correlation of a solid block inside the outer ring.
    double worstInner = 1;
    // The most that a small patch inside differs from what lies at its
    // place in the other, as a grey level from 0 to 1, once the other's
    // tones are matched to it: a filled ring where the other is hollow, a
    // mark that only one of them holds.
    double patch = 0;
    // How alike the colours are, from -1 to 1; none when either picture is
    // grey or tinted in one hue, so that colour cannot tell.
    std::optional<double> colour;
    // Whether either shows a vivid colour where the other shows none of it.
    bool colourMissing = false;
    // The most that the colour of a place differs from what lies there in
    // the other, laid over it, once an edit's map of the channels is undone
    // (see ColourPlaces); none when colour cannot tell.
    std::optional<double> placeColour;
    // The most that the hue of a place standing out in colour from every
    // place around it (a mark smaller than a few places, the inside of an
    // object) turns between the two, in degrees from 0 to 180, once an
    // edit's map of the channels is undone; none when colour cannot tell.
    std::optional<double> placeHue;
    // Where colour cannot tell (either picture grey, or tinted one hue all
    // over): the most that the grey of a place differs from what one
    // conversion to grey and one tone map over the whole picture make of
    // the other's there (see GreyPlaces); none when colour can tell.
    std::optional<double> placeGrey;
    // Where colour cannot tell: one picture holds vivid colours the other
    // lacks, and the grey could not weigh them either (see
    // GreyPlaces::Reading): an object of one colour on a plain ground
    // against a grey, sepia or one-hue picture may be its copy, or that of
    // an object of another colour.
    bool greyUntold = false;
    // Whether one picture shows colours of its own and the other lacks them
    // (grey, sepia, tinted one hue all over): what tells their colours
    // apart is then the grey and what a cast leaves.
    bool oneLacksColours = false;
    // How far the pixels of a small window of either picture stray on
    // average from every grey around their place in the other, beyond what
    // the detail of both allows, as a grey level (see CopyCheckMarks): a
    // tick, a digit or a pip only one holds. Weighed only once all else
    // says copy.
    double mark = 0;
    // How far the colour of a small part standing out from its ground in
    // either picture turns in the other, laid over it, in degrees from 0
    // to 180; 180 where the other shows none of it (see
    // ColourPlaces::markTurn). Weighed only once all else says copy.
    double colourMark = 0;
    // The same at four times the detail, both pictures read again (see
    // FineMarks): a digit, a count or a dot only one holds. Weighed only
    // once all else, the mark above too, says copy; none until then, and 1
    // when either could not be read again.
    std::optional<double> fineMark;
};

// What the check makes of a pair. The numbers are kept in the library.
enum class Answer {
    // Their detail differs: not a copy.
    Different = 0,
    // A copy.
    Copy = 1,
    // Alike in every way the check can see, but neither colour nor grey can
    // tell whether the colours are one picture's (Likeness::greyUntold):
    // they only look alike.
    CannotTell = 2,
    // A copy as far as a picture that lacks the other's colours (grey,
    // sepia, one hue) can tell (Likeness::oneLacksColours): two pictures it
    // confirms may still be of other colours from each other.
    CopyByGrey = 3,
    // Alike in detail, but not in colour: not a copy.
    OtherColour = 4,
};
// Whether the answer confirms a copy.
inline bool confirms(Answer answer) { return answer == Answer::Copy || answer == Answer::CopyByGrey; }

// How alike: where two pictures cannot be copies, what is known when that
// shows, and never that of copies when either has too little detail.
Likeness compare(const Prepared& a, const Prepared& b);
Answer answer(const Likeness& likeness);
// Whether the answer confirms a copy (see confirms).
bool isCopy(const Likeness& likeness);
// Whether either is a copy of the other; never for an empty one.
bool isCopy(const Prepared& a, const Prepared& b);
// What the check makes of the pair; never a copy for an empty one.
Answer answer(const Prepared& a, const Prepared& b);

} // namespace CopyCheck
