// Writes the two sample documents that the README's main command compares:
//   make_samples FOLDER   ->   FOLDER/old.pdf and FOLDER/new.pdf
// (cmake --build build --target make_samples && ./build/make_samples samples)
// The output is the same bytes on every run.
// NEW differs from OLD by an inserted sentence, a deleted sentence, a
// rewritten phrase and a rewritten paragraph (reported), and by a paragraph
// moved elsewhere and a single replaced word (not reported).
#include <cstdio>
#include <string>
#include <vector>

#include "bench/flowed_text.h"

namespace {

// One item of a sample document, in reading order; write passes each item to the layout in turn,
// so the order of a block list is the order on the page.
struct block {
    // write treats every kind other than 'h' and 'p' as a page break, so the text of a 'b' block
    // is ignored and may stay empty.
    char kind;  // 'h' heading, 'p' paragraph, 'b' page break
    std::string text;
};

// Identical in OLD and NEW, so the comparison has an unchanged anchor before the first edit.
const std::string intro =
    "The community garden on Mill Street is open to every resident of the district. Plots are "
    "assigned once a year in March, and each gardener agrees to tend the plot through the whole "
    "season. Shared tools are kept in the green shed beside the gate.";
// Paired with water_new, which keeps these three sentences and adds the one on rain barrels
// between the second and the third.
const std::string water_old =
    "Water is available from the two taps near the compost bins. Please close the taps after use "
    "and coil the hoses so that nobody trips over them. During dry spells the committee may set "
    "watering hours for each row of plots.";
const std::string water_new =
    "Water is available from the two taps near the compost bins. Please close the taps after use "
    "and coil the hoses so that nobody trips over them. Rain barrels behind the shed may be used "
    "freely by anyone who needs them. During dry spells the committee may set watering hours for "
    "each row of plots.";
// Used unchanged in both documents, right after the water paragraph.
const std::string compost_old =
    "Compost bins are emptied in October and again in April. Kitchen scraps, leaves and cut "
    "flowers are welcome; meat, bread and treated wood are not. The bins on the left are for "
    "fresh material and the bins on the right hold finished compost.";
// Appears once in each document: after intro in OLD, between fees and meetings in NEW.
const std::string bicycles =
    "Bicycles may be locked to the railing beside the gate, never to the fences of the plots.";
const std::string paths_old =
    "Paths between the plots must stay clear of pots, tools and netting. Gardeners whose plot "
    "borders a path keep its edge trimmed. Children are welcome when an adult accompanies them, "
    "and dogs must stay on a short lead at all times.";
// Ends after "accompanies them": the clause about dogs on a lead is dropped from the last
// sentence.
const std::string paths_new =
    "Paths between the plots must stay clear of pots, tools and netting. Gardeners whose plot "
    "borders a path keep its edge trimmed. Children are welcome when an adult accompanies them.";
const std::string fees_old =
    "The yearly fee is twenty pounds per plot and is due at the spring meeting. Members who "
    "cannot pay the full amount may ask the treasurer for a reduced rate, which is granted "
    "without question.";
// Only the end of the first sentence differs from fees_old ("payable to the treasurer before the
// end of May" in place of "due at the spring meeting"); the second sentence is the same.
const std::string fees_new =
    "The yearly fee is twenty pounds per plot and is payable to the treasurer before the end "
    "of May. Members who cannot pay the full amount may ask the treasurer for a reduced rate, "
    "which is granted without question.";
const std::string meetings_old =
    "The committee meets on the first Saturday of every month in the shed. Any member may "
    "attend and raise a question. Minutes are pinned to the notice board within a week.";
// Differs from meetings_old in one word only, Saturday becoming Sunday.
const std::string meetings_new =
    "The committee meets on the first Sunday of every month in the shed. Any member may "
    "attend and raise a question. Minutes are pinned to the notice board within a week.";
const std::string harvest_old =
    "At the end of the season every gardener clears the plot of dead plants and stakes. "
    "Surplus vegetables may be left on the bench by the gate for neighbours to take.";
// Keeps the first sentence of harvest_old and replaces the second with a longer one about the food
// bank.
const std::string harvest_new =
    "At the end of the season every gardener clears the plot of dead plants and stakes. "
    "Surplus vegetables go to the food bank on Church Lane every Friday morning, where "
    "volunteers sort them for families in the district.";

// Builds one document in memory from blocks and writes it to path; nothing reaches the file until
// every block has been laid out.
void write(const std::string& path, const std::vector<block>& blocks) {
    pdf_fixture doc;
    // The flow lays text onto doc; it is created after doc and used only while doc is alive.
    flowed_text flow(doc);
    for (const block& b : blocks) {
        if (b.kind == 'h')
            flow.heading(b.text);
        else if (b.kind == 'p')
            flow.paragraph(b.text);
        else
            flow.page_break();
    }
    doc.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is accepted; anything else prints the usage and exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples FOLDER\n");
        return 2;
    }
    // The folder is used as given and joined with "/", so it must already exist for the two saves
    // to have somewhere to write.
    const std::string folder = argv[1];
    // The short note on bicycles moves from the first page to the second.
    write(folder + "/old.pdf", {{'h', "Mill Street Community Garden"},
                                {'p', intro},
                                {'p', bicycles},
                                {'h', "Water"},
                                {'p', water_old},
                                {'p', compost_old},
                                {'h', "Paths and visitors"},
                                {'p', paths_old},
                                {'b', ""},
                                {'h', "Fees"},
                                {'p', fees_old},
                                {'p', meetings_old},
                                {'h', "Harvest"},
                                {'p', harvest_old}});
    // Same headings and the same page break as OLD, so every edit sits on the same page in both
    // documents except the bicycles paragraph, which moves to the second page.
    write(folder + "/new.pdf", {{'h', "Mill Street Community Garden"},
                                {'p', intro},
                                {'h', "Water"},
                                {'p', water_new},
                                {'p', compost_old},
                                {'h', "Paths and visitors"},
                                {'p', paths_new},
                                {'b', ""},
                                {'h', "Fees"},
                                {'p', fees_new},
                                {'p', bicycles},
                                {'p', meetings_new},
                                {'h', "Harvest"},
                                {'p', harvest_new}});
    // Reached after both writes, whatever save did with the files.
    return 0;
}
