#include "QuestionRules.h"

namespace QuestionRules {
namespace {

// clang-format off
constexpr WordList kWordLists[] = {
    // The words a question opens with, and the auxiliaries it puts first.
    {"wh", "what what's whats when where who whom whose why how which"},
    {"aux", "do does did is are was were can could would will should have has had shall may might am"},
    {"do", "do does did"},
    {"be", "is was are were"},
    {"have", "have has had"},
    // Subjects after an auxiliary that opens a sentence.
    {"subject", "you we they it there i he she anyone everyone that this our the"},
    // Words that only frame a question, never what it is about.
    {"filler", "know think remember tell guys everyone really"},
    // Words that, said right before a question's opening, show that a
    // question follows what was said in front of it: "okay and when does the
    // lease end".
    {"lead-in", "so and but okay ok alright right well now anyway also then hey hi hello um uh oh yeah yes "
                "no sorry thanks great cool everyone guys folks question actually wait listen look next first "
                // Fillers said before a question: "out of curiosity what made you".
                "out_of_curiosity out_of_interest just_out_of_interest quick_question real_quick just_quickly "
                "quickly by_the_way sorry_to_interrupt one_more_thing before_i_forget while_i_remember "
                "while_i_have_you on_that_note speaking_of_which just_curious you_know"},
    // Words after which a question word opens a clause of a statement:
    // "that's what was decided", "tell me what we agreed".
    {"clause-word", "that's thats that this it's its is was exactly just know knows knew sure wonder wondering "
                    "wondered see tell told said say decide decided discuss discussed about on of matter "
                    "remember forgot understand explain explained show showed me us him her them you what "
                    "how where why when who which"},
    // Question words that also open relative clauses ("the one who is leading").
    {"relative", "who whom whose which"},
    // A question word fused with its auxiliary, with and without the
    // apostrophe, as recognisers spell them.
    {"wh-fused", "who's whos where's wheres when's whens how's hows why's what's whats who'd what'd where'd "
                 "how'd why'd who'll what'll where'll when'll how'll who're what're where're how're why're "
                 "who've what've where've how've"},
    {"relative-fused", "who's whos who'd who'll who're who've"},
    // People in general: "did someone book the room".
    {"indefinite", "someone somebody anyone anybody everyone everybody"},
    {"anyone", "anyone anybody"},
    // Words that, right after a bare question word, make it open a clause:
    // "what we need to do is". A question puts its auxiliary first.
    {"clause-subject", "you we they it there i he she that this these those the a an my your our their his "
                       "her its someone somebody anyone anybody everyone everybody you're we're they're i'm "
                       "it's he's she's that's there's you've we've they've i've you'll we'll they'll i'll "
                       "you'd we'd they'd i'd"},
    // Words that cannot follow a subject's noun as its verb, and open a
    // verb's object or a phrase instead: "was approved by legal".
    {"object-opener", "the a an this that these those my your our their his her its it them us me him you we "
                      "they i he she to of in on at by for with from into about over up out off and or but "
                      "as than if so because some any all more less no not every each"},
    // Verbs, participles, adjectives and adverbs a subject's noun is never
    // taken for: "and was approved", "so will need more time".
    {"predicate", "be been being done gone going got gotten made taken given written chosen seen known sent "
                  "paid told said built bought brought thought found held spent shown broken spoken lost kept "
                  "left put set run not never also still just already always ever really very too quite "
                  "pretty probably definitely actually now here then ready able sure fine good great okay ok "
                  "right correct available late early busy free possible supposed back need help review "
                  "approve send check start finish share update handle schedule follow take make get give "
                  "keep try look work call ask move fix ship launch decide meet talk email book sign finalize "
                  "confirm cover prepare present write read"},
    // Team names that end like a verb's "-ing" form.
    {"team-ing", "marketing engineering accounting purchasing recruiting planning training consulting billing "
                 "pricing licensing shipping publishing staffing ticketing catering banking nursing"},
    // Words that report what someone said or asked: a question after them
    // is quoted ("she goes what time is it"). The present "ask" is left out:
    // "can i ask who is covering" asks.
    {"reporting", "goes went asked asks said says saying told tells yelled shouted texted wrote writes "
                  "replied answered myself himself herself themselves yourself"},
    {"be-form", "is was are were i'm he's she's it's they're we're you're that's"},
    {"nominative", "i we they he she"},
    {"pronoun", "you we they i he she it that this those these there anyone anybody someone somebody "
                "everyone everybody"},
    {"singular", "he she it that this there anyone anybody someone somebody everyone everybody"},
    {"plural", "you we they those these there"},
    // Pronouns that stand for a topic said before the auxiliary: "the vendor
    // contract has that been signed".
    {"stand-in", "it that this those these they"},
    // Words in a question that point back at a topic said before it: "the
    // brake pads on the van how worn are they".
    {"refers-back", "it that this those these they them"},
    // Words that come after a verb's object: "did it again", "has it covered".
    {"after-object", "again already well right today yesterday twice once too anyway so all myself yourself "
                     "ourselves themselves alone before instead together here there back now then last"},
    {"conjunction", "if whether because when than as where while since until unless what who which how why "
                    "that's it's there's cause once whatever whoever wherever"},
    {"hearing", "know see mean"},
    {"have-done", "been ever already yet"},
    {"participle", "heard seen got had done sent read met made"},
    {"modal", "can could would will should shall may might am"},

    // Exclamations and set phrases that open like a question.
    {"countable", "much many"},
    {"suggesting", "we i you us they me everyone everybody"},
    {"until", "until till before ago since"},
    {"wonder-about", "whether if what when where why how who anymore maybe"},
    {"relative-verb", "means meant mean makes made leaves left gives gave puts explains explained sounds brings "
                      "brought takes took includes included shows showed helps helped gets got keeps kept "
                      "hurts saves saved costs cost works worked leads led matters happens happened reminds "
                      "reminded"},
    {"thought", "thought guessed known imagined expected"},
    {"exclaimed", "serious kidding joking believe"},
    {"self-talk", "saying going talking thinking doing about on"},

    // Questions without their auxiliary: "anybody know when", "any
    // thoughts on the logo".
    {"asked-verb", "know have got seen heard remember mind want need tried used noticed checked read spoken "
                   "talked having getting seeing hear see recall object care"},
    {"topic", "thoughts ideas idea update updates news word progress feedback luck chance objections "
              "concerns plans suggestions comments takers volunteers issues problems sign movement response "
              "answer reply"},
    {"about", "on about from with for when how why where whether if what who yet regarding of to"},

    // Requests for what someone knows, and questions put indirectly:
    // "remind me what", "i was curious whether".
    {"request", "remind tell show"},
    {"asker", "me us"},
    {"softener", "again quickly please real just"},
    {"asking", "what what's whats when where who whom whose why how which whether if"},
    {"first-person", "i i'm i'd i've we we're we'd just was am were are be been also really kind of so a bit "
                     "little actually still"},
    {"keen", "like love want need wanted needed"},

    // Questions put to the speaker's own words: a tag at the end ("the mot
    // is due in march isn't it", "you signed off the drawings right").
    {"negative-tag", "isn't isnt aren't arent wasn't wasnt weren't werent don't dont doesn't doesnt didn't didnt "
                     "haven't havent hasn't hasnt hadn't won't wont wouldn't wouldnt can't cant couldn't couldnt "
                     "shouldn't shouldnt ain't"},
    {"confirmed", "right correct true"},
    // Words before a final "right" that make it part of the statement:
    // "that's right", "turn right", "on the right".
    {"not-a-tag", "that's thats you're youre all turn the just exactly quite is was are were it alright left far "
                  "spot dead bang"},
    {"tag-answer", "yes yeah correct"},

    // Answers the speaker gives to their own question: "do i think it will
    // close honestly yes i do".
    {"answer", "yes no yeah nope absolutely definitely honestly certainly probably of_course not_really "
               "not_at_all not_yet"},
    // Verbs in the past that open a statement after a question word: "what
    // happened was", "what got us was the weather".
    {"past-form", "went came made got took gave told said found left broke ran won lost sold bought caught meant "
                  "felt kept brought thought knew saw heard hit put set cost"},
    // What one cannot be blamed for: "who could blame them".
    {"conceded", "blame argue resist forget deny complain refuse"},
    // Exclamations: "how brilliant was that", "how cute is that puppy".
    {"evaluative", "brilliant amazing awesome great cool lovely nice funny weird strange wonderful gorgeous "
                   "stunning beautiful incredible fantastic sad awful terrible crazy lucky cute rude sweet clever "
                   "brave silly stupid embarrassing annoying exciting fun perfect bizarre mad ridiculous "
                   "impressive adorable hilarious fabulous gutting typical"},
    // What "how" asks the size of: "how far along is the roof".
    {"measure", "much many long far often soon old big tall wide deep heavy late early quick quickly fast close "
                "likely serious high low large small full expensive worn"},
    {"particle", "along away ahead behind off out up apart"},
    // States said after "is it" or "are they": "are they back yet".
    {"be-state", "back here there ready done finished over open closed available due okay ok fine sorted booked "
                 "gone still already all yet through"},
    // Verbs of having and knowing, which a "why don't we" asks about ("why
    // don't we have the april numbers"); after any other it suggests ("why
    // don't we grab lunch").
    {"having", "have know own hear see understand need want like get hold"},

    // Questions put indirectly: "i need to understand whether", "i was
    // hoping you could tell me when".
    {"wanting", "need needed want wanted like love trying hoping meaning going try hope"},
    {"finding-out", "know understand find_out work_out figure_out check confirm ask hear learn clarify see "
                    "establish"},
    {"telling", "tell explain confirm clarify say let_me_know let_us_know"},
    {"could", "could can would might will"},
    {"helper", "you someone somebody anyone anybody"},
    {"through", "talk walk run take"},
    // Questions without their auxiliary, to "you": "you sure the drummer
    // can make it", "you think we can finish by friday", "you got a price
    // yet".
    {"state", "sure ready free okay ok happy good done finished able around available coming going alright "
              "still"},
    {"mental", "think reckon feel figure suppose believe expect"},
    {"perfect-verb", "got had heard seen tried checked sent done finished booked spoken talked managed paid found"},
    {"recalling", "know remember recall"},
    {"willing", "free around available able willing interested keen going coming fancy"},

    // Small talk: greetings and checks that also open a real question when
    // more follows ("how are you handling the backlog"), the words that keep
    // a greeting a greeting ("how are you doing today"), and the words after
    // a check that open what it asks about ("make sense to").
    {"small-talk-opening", "how_are_you how's_it_going hows_it_going how_is_everyone how's_everyone make_sense "
                           "get_started can_everyone what's_up whats_up"},
    {"small-talk-tail", "now today still again guys everyone everybody folks all okay ok alright then though so "
                        "really please there here yet doing y'all this morning afternoon well"},
    {"complement-opener", "to for if with about on when whether before after by in into from of at over "
                          "between regarding"},
    {"screen-check", "see hear read access"},
};

// Tried in order at each word of a line; the first rule that matches decides.
constexpr Rule kRules[] = {
    // Quoted questions: "she goes what time is it", "he was like where did you".
    {"no    @reporting _? _? _? >"},
    {"no    @be-form like _? _? _? >"},

    // "how hard can it be" wants no answer; "how far along is the roofing"
    // and "how much are we charging for that" do.
    {"no    > how _ can|could _ _? _? be"},
    {"ask   > how @measure|@countable @particle? @aux"},

    // Exclamations and set phrases: "how lovely that they called", "who
    // knows whether", "who would have thought", "which means we", "now where
    // was i", "are you serious".
    {"no    > how about @suggesting"},
    {"no    > how about *ing"},
    {"no    > how !@aux|@countable|come|about $"},
    {"no    > how !@aux|@countable|come|about !@aux|@until|@wh-fused"},
    {"no    > who|who'd cares"},
    {"no    > who|who'd knows|knew @wonder-about"},
    {"no    > who|who'd knows|knew $"},
    {"no    > who would|could have|of @thought"},
    {"no    > who'd have|of @thought"},
    {"no    > which @relative-verb"},
    {"no    > which @aux !@pronoun&!@clause-subject"},
    {"no    > which @aux $"},
    {"no    > where was|were i|we"},
    {"no    > what was|am i $"},
    {"no    > what was|am i @self-talk"},
    {"no    > @aux you @exclaimed"},
    {"no    > how @evaluative|*ing"},
    {"no    how @evaluative|*ing > @aux"},
    // Rhetorical questions, which want no answer: "what could possibly go
    // wrong", "is it any wonder", "can you imagine".
    {"no    > what|who|how could|can possibly"},
    {"no    > what could|can|might possibly? go wrong"},
    {"no    > is|was it any wonder"},
    {"no    > can|could you imagine"},
    {"no    > how|why did|do @pronoun ever"},
    {"no    > @wh @aux @pronoun even"},
    {"no    > what did i|we say"},
    {"no    > who could|can @conceded"},
    {"no    > who wouldn't|couldn't|woulda"},
    {"no    > who in their right mind"},
    {"no    > who knew @clause-subject"},
    {"no    > why would|should anyone|anybody"},
    {"no    > why bother"},
    {"no    > what's|whats the point"},
    {"no    > what's|whats not to"},
    {"no    > what more could|can"},
    {"no    > how was|were i|we|you supposed|meant to know|guess|tell"},
    // Questions the speaker answers: "would i do it again absolutely i
    // would", "can we afford it not really".
    {"no    > _* @answer @pronoun @aux $"},
    {"no    ~ > @aux !you&@pronoun _* @answer"},
    // Set phrases: "what's done is done", "why don't i take that offline",
    // "why don't we grab lunch".
    {"no    > what's|whats _ is|was"},
    // A question word that opens a statement's subject: "what happened was
    // the pump failed", "what got us was the weather".
    {"no    > @wh&!@wh-fused !@aux&*ed|*s|@past-form me|us|them|it? is|was"},
    {"no    > why don't|dont i"},
    {"no    > why don't|dont we|you !@having"},
    {"no    > why don't|dont we|you have a|an|another"},

    // A tag at the end asks about what was said before it: "the mot is due
    // in march isn't it", "we're pouring on monday is that right".
    {"ask   ^ > _ _+ @negative-tag @pronoun $"},
    {"ask   ^ > _ _+ @negative-tag you think $"},
    {"ask   ^ > _ _+ is|isn't|am|was that|i @confirmed $"},
    {"ask   ^ > _ _+ !@not-a-tag right $"},
    {"ask   ^ > _* you _+ @tag-answer $"},

    // A question word, unless it opens a clause ("what we need is", "tell
    // me what"): at the opening, before an auxiliary, or before a noun and
    // its auxiliary ("how much did the campaign cost").
    {"no    > @wh&!@wh-fused @clause-subject"},
    {"ask   ~ > @wh&!@wh-fused"},
    {"no    @clause-word > @wh&!@wh-fused"},
    {"ask   > @wh&!@wh-fused&!@relative @aux"},
    // A question about a topic said before it: "the book for next month
    // who chose it".
    {"ask   > who|what !@aux&!@clause-subject @refers-back $"},
    {"ask   > @wh&!@wh-fused !@pronoun&!@aux @do"},
    {"no    > @wh&!@wh-fused"},

    // A question word fused with its auxiliary: "where's the signed copy".
    {"ask   ~ > @wh-fused"},
    {"no    > @relative-fused"},
    {"no    @clause-word > @wh-fused"},
    {"ask   > @wh-fused"},

    // An auxiliary at the opening, before its subject: "is the deadline
    // still friday", "did legal approve".
    {"ask   ~ > @aux @subject|@indefinite"},
    {"ask   ~ > @aux %noun !@object-opener"},
    {"no    ~ > @aux"},

    // Questions without their auxiliary ("anybody know when", "you sure
    // the drummer can make it"), requests for what someone knows ("remind
    // me what", "talk me through how", "any chance you could") and
    // questions put indirectly ("i was curious whether", "i need to
    // understand whether", "mind if i ask what"), at the opening.
    {"ask   ~ > @anyone else? @asked-verb"},
    {"ask   ~ > any @topic @about"},
    {"ask   ~ > @request @asker @softener* @asking"},
    {"ask   ~ > @first-person* wondering|curious @softener* @asking"},
    {"ask   ~ > @first-person* wondering|curious about @softener* @asking"},
    {"ask   ~ > @first-person* wondering|curious to know @softener* @asking"},
    {"ask   ~ > @first-person+ @keen to know @softener* @asking"},
    {"ask   ~ > @first-person* @wanting to @finding-out @softener* @asking"},
    {"ask   ~ > @first-person* hoping|wondering @helper @could @telling @asker? @softener* @asking"},
    {"ask   ~ > @through @asker through"},
    {"ask   ~ > fill @asker in on"},
    {"ask   ~ > explain to? @asker? @asking"},
    {"ask   ~ > do|would? you? mind if i|we ask"},
    {"ask   ~ > let me ask you"},
    {"ask   ~ > just? to confirm|check|clarify"},
    {"ask   ~ > any chance|way|possibility @subject|@helper|@indefinite|%noun"},
    {"ask   ~ > @anyone else? @willing"},
    {"ask   ~ > you|y'all @recalling !what&@asking"},
    {"ask   ~ > you|y'all @recalling what !@clause-subject"},
    {"ask   ~ > you|y'all @state"},
    {"ask   ~ > you|y'all @mental _"},
    {"ask   ~ > you|y'all @perfect-verb _* yet|already $"},
    {"ask   ~ > you|y'all got|have|had any"},

    // Nothing else opens a question at the line's start, nor right after a
    // question word and its noun ("how much did we spend").
    {"no    ^ >"},
    {"no    @wh _? >"},
    // After a clause that a question word opens, an auxiliary is its verb:
    // "where we landed was that".
    {"no    ~ @wh&!@wh-fused @clause-subject _* > @aux"},

    // An auxiliary after a name said at the opening: "hey mike did the
    // movers confirm", "marco can we push". A subject with a determiner must
    // be followed by its verb, or "sam did the numbers" would ask.
    {"ask   ~ %name > @aux @pronoun|@indefinite"},
    {"ask   ~ %name > @do|@have @subject _ _? @predicate"},
    {"ask   ~ %name > @do|@have %noun !@object-opener _? @predicate"},
    {"ask   ~ %name > @modal @subject"},
    {"ask   ~ %name > @modal %noun !@object-opener"},

    // "i sent the draft yesterday did legal approve the contract".
    {"ask   !@clause-subject&!@pronoun&!@clause-word > @do %noun !@object-opener&@predicate"},

    // An auxiliary before a pronoun after other words: "okay priya can you
    // send", "the old laptops have they been wiped". Not where a subject
    // or a clause comes before it ("we can we can", "whatever you did you
    // did"), nor before an object ("the team has it covered", "did it
    // again") or a filler ("was you know").
    {"no    @clause-subject|@pronoun|@conjunction|@clause-word|@reporting|@wh|@wh-fused > @aux"},
    // A subject's own auxiliary after a repair: "what we should do we should".
    {"no    > @aux @pronoun @aux"},
    // "the dog's blood results are they back yet".
    {"ask-line > is|was|are|were @stand-in @be-state"},
    {"no    > @aux&!@do&!can&!could you @hearing"},
    {"no    > @aux @pronoun @clause-subject|@object-opener|@after-object|*ly"},
    {"no    > is|was !@singular"},
    {"no    > are|were !@plural"},
    {"ask   > @have you|@indefinite *ed|*en|@participle"},
    {"no    > @have !@nominative !@have-done"},
    {"ask-line > @aux @stand-in _"},
    {"ask   > @aux @pronoun _"},
};
// clang-format on

} // namespace

std::span<const WordList> wordLists()
{
    return kWordLists;
}

std::span<const Rule> rules()
{
    return kRules;
}

} // namespace QuestionRules
