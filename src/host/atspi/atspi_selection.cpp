#include "host/atspi/atspi_selection.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "host/atspi/atspi_objects.h"
#include "host/atspi/atspi_round.h"

namespace mirulex::host::atspi {
namespace {

// Bounds on one level of a read: selections of one object, and embedded objects in all; and on
// what is remembered for the next read.
constexpr int kMaxSelections = 16;
constexpr size_t kMaxEmbedded = 256;
constexpr size_t kMaxLinks = 256;
constexpr size_t kMaxHeld = 16;
// A selection that starts this close to the start of its text is read with the text before
// it, whose embedded marks tell the index of the first embedded object in the selection
// without asking the application.
constexpr int kMaxPrefixChars = 4096;

// Objects embedded in a text that stand on lines of their own.
bool isBlock(AtspiRole role) {
    switch (role) {
        case ATSPI_ROLE_LINK:
        case ATSPI_ROLE_IMAGE:
        case ATSPI_ROLE_STATIC:
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_PUSH_BUTTON:
            return false;
        default:
            return true;
    }
}

// One selected part of an object's text. Offsets count characters, as the bus does, not
// UTF-16 units.
struct Part {
    int start = 0;
    int end = 0;
    // Where the text read starts: the part's start, or the text's when read with its prefix.
    int readFrom = 0;
    QString text;
};

Part partOf(std::pair<int, int> range) {
    return {.start = std::max(range.first, 0),
            .end = std::min(range.second, std::max(range.first, 0) + kMaxTextChars),
            .readFrom = 0,
            .text = {}};
}

// An object embedded in a part, at the offset of its mark in the text.
struct Embedded {
    size_t node = 0;
    int offset = 0;
    std::optional<int> link;
    std::optional<SelectionMemory::Link> found;
};

struct Node {
    std::string path;
    // Embedded in another object's text (or read in case it is): its role and its whole text
    // are read too, and an object that does not answer has no text.
    bool embedded = false;
    // Read in case it holds the selection: its text only when another's selection may embed it.
    bool guess = false;
    AtspiRole role = ATSPI_ROLE_INVALID;
    int characters = 0;
    std::vector<Part> parts;
    QString contents;
    // The embedded objects read, by the offset of their mark, as indexes in the next level.
    std::map<int, size_t> children;
    QString result;
};

bool hasSelection(const Node& node) {
    return std::any_of(node.parts.begin(), node.parts.end(),
                       [](const Part& part) { return part.end > part.start; });
}

Node nodeAt(std::string path, bool embedded) {
    Node node;
    node.path = std::move(path);
    node.embedded = embedded;
    return node;
}

}  // namespace

class SelectionReader {
  public:
    SelectionReader(Query& query, Address application, SelectionMemory& memory)
        : query_(query), application_(std::move(application)), memory_(memory) {
        if (memory_.application_ != application_.name) {
            memory_ = {};
            memory_.application_ = application_.name;
        }
    }

    // Reads the objects at the paths, with the hint and the objects that held the selection
    // last time read beside them.
    std::vector<QString> read(const std::vector<std::string>& paths, const std::string& hint) {
        std::vector<std::pair<std::string, AtspiRole>> guesses = memory_.held_;
        guesses.emplace_back(hint, ATSPI_ROLE_INVALID);
        std::vector<Node> nodes;
        nodes.reserve(paths.size() + guesses.size());
        for (const std::string& path : paths) {
            nodes.push_back(nodeAt(path, false));
        }
        for (const auto& held : guesses) {
            const std::string& guess = held.first;
            if (!guess.empty() && std::find(paths.begin(), paths.end(), guess) == paths.end() &&
                std::none_of(nodes.begin(), nodes.end(),
                             [&](const Node& node) { return node.path == guess; })) {
                nodes.push_back(nodeAt(guess, true));
                nodes.back().guess = true;
                nodes.back().role = held.second;
            }
        }
        readParts(nodes);
        for (size_t index = paths.size(); index < nodes.size(); ++index) {
            std::string path = nodes[index].path;
            guessed_.emplace(std::move(path), std::move(nodes[index]));
        }
        nodes.resize(paths.size());
        memory_.held_.clear();
        readLevel(nodes, 0);
        std::vector<QString> results;
        results.reserve(nodes.size());
        for (Node& node : nodes) {
            results.push_back(std::move(node.result));
        }
        return results;
    }

  private:
    // The selections of each node, their texts, and for an embedded node with none its whole
    // text. The step that reads the texts also checks the remembered objects of the marks in
    // them.
    void readParts(std::vector<Node>& nodes) {
        Round first(application_);
        struct Asked {
            std::optional<size_t> role;
            std::optional<size_t> characters;
            size_t count = 0;
            size_t range = 0;
        };
        std::vector<Asked> asked(nodes.size());
        for (size_t index = 0; index < nodes.size(); ++index) {
            const std::string& path = nodes[index].path;
            // A guess's whole text is never taken, and its role may be remembered.
            if (nodes[index].embedded && nodes[index].role == ATSPI_ROLE_INVALID) {
                asked[index].role = first.call(path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetRole");
            }
            if (nodes[index].embedded && !nodes[index].guess) {
                asked[index].characters =
                    first.property(path, ATSPI_DBUS_INTERFACE_TEXT, "CharacterCount");
            }
            asked[index].count = first.call(path, ATSPI_DBUS_INTERFACE_TEXT, "GetNSelections");
            // Nearly always the only one: asked at once rather than after the count.
            asked[index].range = first.call(path, ATSPI_DBUS_INTERFACE_TEXT, "GetSelection", 0);
        }
        first.run(query_);
        Round more(application_);
        std::vector<std::vector<size_t>> moreRanges(nodes.size());
        for (size_t index = 0; index < nodes.size() && query_.ok(); ++index) {
            Node& node = nodes[index];
            const std::optional<int> count = first.integer(asked[index].count);
            if (!count && !node.embedded) {
                // A document or field that was there a moment ago and answers nothing is gone.
                query_.fail(false);
                return;
            }
            if (asked[index].role) {
                node.role = static_cast<AtspiRole>(
                    first.unsignedInteger(*asked[index].role).value_or(ATSPI_ROLE_INVALID));
            }
            if (asked[index].characters) {
                node.characters = std::clamp(
                    first.integerProperty(*asked[index].characters).value_or(0), 0, kMaxTextChars);
            }
            const int selections = std::min(count.value_or(0), kMaxSelections);
            if (selections > 0) {
                if (const auto range = first.range(asked[index].range)) {
                    node.parts.push_back(partOf(*range));
                }
            }
            for (int selection = 1; selection < selections; ++selection) {
                moreRanges[index].push_back(
                    more.call(node.path, ATSPI_DBUS_INTERFACE_TEXT, "GetSelection", selection));
            }
        }
        if (more.size() > 0) {
            more.run(query_);
            for (size_t index = 0; index < nodes.size(); ++index) {
                for (const size_t answer : moreRanges[index]) {
                    if (const auto range = more.range(answer)) {
                        nodes[index].parts.push_back(partOf(*range));
                    }
                }
            }
        }
        if (!query_.ok()) {
            return;
        }
        Round texts(application_);
        std::vector<std::vector<std::optional<size_t>>> partTexts(nodes.size());
        std::vector<std::optional<size_t>> contents(nodes.size());
        struct Check {
            std::pair<std::string, int> mark;
            size_t start = 0;
            size_t object = 0;
            size_t parent = 0;
        };
        std::vector<Check> checks;
        const bool embedding = std::any_of(nodes.begin(), nodes.end(), [](const Node& node) {
            return !node.guess && hasSelection(node);
        });
        for (size_t index = 0; index < nodes.size(); ++index) {
            Node& node = nodes[index];
            bool anySelected = false;
            for (Part& part : node.parts) {
                if (part.end <= part.start || (node.guess && !embedding)) {
                    partTexts[index].emplace_back();
                    continue;
                }
                anySelected = true;
                part.readFrom = part.start <= kMaxPrefixChars ? 0 : part.start;
                partTexts[index].emplace_back(texts.call(node.path, ATSPI_DBUS_INTERFACE_TEXT,
                                                         "GetText", part.readFrom, part.end));
                const auto from = memory_.links_.lower_bound({node.path, part.start});
                const auto last = memory_.links_.lower_bound({node.path, part.end});
                for (auto link = from; link != last; ++link) {
                    const std::string& hyperlink = link->second.hyperlink;
                    checks.push_back(
                        {.mark = link->first,
                         .start = texts.property(hyperlink, ATSPI_DBUS_INTERFACE_HYPERLINK,
                                                 "StartIndex"),
                         .object =
                             texts.call(hyperlink, ATSPI_DBUS_INTERFACE_HYPERLINK, "GetObject", 0),
                         .parent = texts.property(link->second.object,
                                                  ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Parent")});
                }
            }
            if (node.embedded && !node.guess && !anySelected && node.characters > 0) {
                contents[index] =
                    texts.call(node.path, ATSPI_DBUS_INTERFACE_TEXT, "GetText", 0, node.characters);
            }
        }
        if (texts.size() == 0) {
            return;
        }
        texts.run(query_);
        for (size_t index = 0; index < nodes.size(); ++index) {
            Node& node = nodes[index];
            for (size_t part = 0; part < node.parts.size(); ++part) {
                if (partTexts[index][part]) {
                    node.parts[part].text = texts.text(*partTexts[index][part]).value_or(QString());
                }
            }
            if (contents[index]) {
                node.contents = texts.text(*contents[index]).value_or(QString());
                node.contents.remove(kEmbeddedObject);
            }
        }
        // A remembered object stands for its mark still when its hyperlink starts there, names
        // it, and it is still in the same text.
        for (const Check& check : checks) {
            const SelectionMemory::Link& link = memory_.links_.at(check.mark);
            if (texts.integerProperty(check.start) == check.mark.second &&
                texts.object(check.object) == link.object &&
                texts.objectProperty(check.parent) == check.mark.first) {
                checked_.insert_or_assign(check.mark, link);
            }
        }
    }

    // Finds the object behind each embedded mark: its hyperlink's index (counted from the text
    // before it where that was read, else asked), the hyperlink, and the hyperlink's object. A
    // hyperlink that does not start at the mark means the count was wrong (marks that are no
    // links): those are asked again.
    void resolve(const std::vector<Node>& nodes, std::vector<Embedded>& embedded, bool counted) {
        Round indexes(application_);
        std::vector<std::optional<size_t>> asked(embedded.size());
        for (size_t index = 0; index < embedded.size(); ++index) {
            if (!embedded[index].link) {
                asked[index] =
                    indexes.call(nodes[embedded[index].node].path, ATSPI_DBUS_INTERFACE_HYPERTEXT,
                                 "GetLinkIndex", embedded[index].offset);
            }
        }
        if (indexes.size() > 0) {
            indexes.run(query_);
            for (size_t index = 0; index < embedded.size(); ++index) {
                if (asked[index]) {
                    embedded[index].link = indexes.integer(*asked[index]);
                }
            }
        }
        Round links(application_);
        std::vector<std::optional<size_t>> linkAnswers(embedded.size());
        for (size_t index = 0; index < embedded.size(); ++index) {
            if (embedded[index].link && *embedded[index].link >= 0) {
                linkAnswers[index] =
                    links.call(nodes[embedded[index].node].path, ATSPI_DBUS_INTERFACE_HYPERTEXT,
                               "GetLink", *embedded[index].link);
            }
        }
        if (links.size() == 0) {
            return;
        }
        links.run(query_);
        Round objects(application_);
        struct Asked {
            std::string hyperlink;
            size_t object = 0;
            size_t start = 0;
        };
        std::vector<std::optional<Asked>> objectAnswers(embedded.size());
        for (size_t index = 0; index < embedded.size(); ++index) {
            if (std::optional<std::string> hyperlink =
                    linkAnswers[index] ? links.object(*linkAnswers[index]) : std::nullopt) {
                objectAnswers[index] = Asked{
                    .hyperlink = *hyperlink,
                    .object =
                        objects.call(*hyperlink, ATSPI_DBUS_INTERFACE_HYPERLINK, "GetObject", 0),
                    .start =
                        objects.property(*hyperlink, ATSPI_DBUS_INTERFACE_HYPERLINK, "StartIndex")};
            }
        }
        if (objects.size() == 0) {
            return;
        }
        objects.run(query_);
        std::vector<Embedded> recount;
        for (size_t index = 0; index < embedded.size(); ++index) {
            if (!objectAnswers[index]) {
                continue;
            }
            const Asked& answer = *objectAnswers[index];
            if (objects.integerProperty(answer.start) == embedded[index].offset) {
                if (std::optional<std::string> object = objects.object(answer.object)) {
                    embedded[index].found =
                        SelectionMemory::Link{.hyperlink = answer.hyperlink, .object = *object};
                }
            } else if (counted) {
                recount.push_back({.node = embedded[index].node,
                                   .offset = embedded[index].offset,
                                   .link = std::nullopt,
                                   .found = std::nullopt});
            }
        }
        if (!recount.empty() && query_.ok()) {
            resolve(nodes, recount, false);
            for (const Embedded& again : recount) {
                for (Embedded& entry : embedded) {
                    if (entry.node == again.node && entry.offset == again.offset) {
                        entry.found = again.found;
                    }
                }
            }
        }
    }

    // Reads the objects embedded in the nodes' selected parts, as the next level.
    std::vector<Node> readEmbedded(std::vector<Node>& nodes, int depth) {
        std::vector<Embedded> embedded;
        std::vector<Embedded> unknown;
        for (size_t index = 0; index < nodes.size(); ++index) {
            for (const Part& part : nodes[index].parts) {
                int link = 0;
                int offset = part.readFrom;
                for (qsizetype at = 0; at < part.text.size() && embedded.size() < kMaxEmbedded;
                     ++at, ++offset) {
                    if (part.text.at(at) != kEmbeddedObject) {
                        at += part.text.at(at).isHighSurrogate() ? 1 : 0;
                        continue;
                    }
                    if (offset >= part.start) {
                        Embedded entry{
                            .node = index,
                            .offset = offset,
                            .link = part.readFrom == 0 ? std::optional(link) : std::nullopt,
                            .found = std::nullopt};
                        if (const auto known = checked_.find({nodes[index].path, offset});
                            known != checked_.end()) {
                            entry.found = known->second;
                            embedded.push_back(std::move(entry));
                        } else {
                            unknown.push_back(std::move(entry));
                        }
                    }
                    ++link;
                }
            }
        }
        std::vector<Node> children;
        if ((embedded.empty() && unknown.empty()) || depth >= kMaxDepth || !query_.ok()) {
            return children;
        }
        if (!unknown.empty()) {
            resolve(nodes, unknown, true);
            std::move(unknown.begin(), unknown.end(), std::back_inserter(embedded));
        }
        std::vector<Node> toRead;
        std::vector<size_t> readInto;
        for (const Embedded& entry : embedded) {
            if (!entry.found) {
                continue;
            }
            remember({nodes[entry.node].path, entry.offset}, *entry.found);
            nodes[entry.node].children[entry.offset] = children.size();
            // A guess without a selection of its own is read again, with all of its text.
            if (auto guessed = guessed_.find(entry.found->object);
                guessed != guessed_.end() && hasSelection(guessed->second)) {
                children.push_back(std::move(guessed->second));
                guessed_.erase(guessed);
            } else {
                readInto.push_back(children.size());
                children.push_back(nodeAt(entry.found->object, true));
                toRead.push_back(children.back());
            }
        }
        if (!toRead.empty()) {
            readParts(toRead);
            for (size_t index = 0; index < toRead.size(); ++index) {
                children[readInto[index]] = std::move(toRead[index]);
            }
        }
        readLevel(children, depth + 1);
        for (Node& child : children) {
            if (!child.parts.empty() && memory_.held_.size() < kMaxHeld) {
                memory_.held_.emplace_back(child.path, child.role);
            }
            // An embedded object the selection covers whole has no selection of its own.
            if (child.result.isEmpty()) {
                child.result = std::move(child.contents);
            }
        }
        return children;
    }

    void remember(const std::pair<std::string, int>& mark, const SelectionMemory::Link& link) {
        if (memory_.links_.size() >= kMaxLinks && !memory_.links_.contains(mark)) {
            memory_.links_.clear();
        }
        memory_.links_.insert_or_assign(mark, link);
    }

    // The nodes' selected parts, each embedded mark replaced by what was read of its object.
    static void assemble(Node& node, const std::vector<Node>& children) {
        QString& result = node.result;
        for (const Part& part : node.parts) {
            int offset = part.readFrom;
            for (qsizetype at = 0; at < part.text.size(); ++at, ++offset) {
                const QChar unit = part.text.at(at);
                const bool pair = unit.isHighSurrogate() && at + 1 < part.text.size();
                if (offset >= part.start && unit != kEmbeddedObject) {
                    result += unit;
                    if (pair) {
                        result += part.text.at(at + 1);
                    }
                } else if (offset >= part.start) {
                    if (const auto child = node.children.find(offset);
                        child != node.children.end()) {
                        const Node& read = children[child->second];
                        if (isBlock(read.role) && !result.isEmpty() && !result.endsWith(u'\n')) {
                            result += u'\n';
                        }
                        result += read.result;
                    }
                }
                at += pair ? 1 : 0;
            }
        }
    }

    // Reads what the parts of the nodes, which are read, embed, and puts each together.
    void readLevel(std::vector<Node>& nodes, int depth) {
        if (nodes.empty() || !query_.ok()) {
            return;
        }
        const std::vector<Node> children = readEmbedded(nodes, depth);
        for (Node& node : nodes) {
            assemble(node, children);
        }
    }

    Query& query_;
    Address application_;
    SelectionMemory& memory_;
    // The objects read in case they held the selection, until they turn out to.
    std::map<std::string, Node> guessed_;
    // The marks whose remembered objects were found to stand for them still.
    std::map<std::pair<std::string, int>, SelectionMemory::Link> checked_;
};

std::vector<QString> selectedTexts(Query& query, const std::vector<AtspiAccessible*>& objects,
                                   SelectionMemory& memory, AtspiAccessible* hint) {
    std::vector<QString> results(objects.size());
    // The objects with text, grouped by application.
    std::map<std::string, std::pair<Address, std::vector<size_t>>> applications;
    for (size_t index = 0; index < objects.size(); ++index) {
        const Ref<AtspiText> text(atspi_accessible_get_text_iface(objects[index]));
        if (const std::optional<Address> address = addressOf(objects[index]); text && address) {
            auto& [application, members] = applications[address->name];
            application = *address;
            members.push_back(index);
        }
    }
    const std::optional<Address> hinted = addressOf(hint);
    for (auto& [name, group] : applications) {
        auto& [application, members] = group;
        std::vector<std::string> paths;
        for (const size_t index : members) {
            paths.push_back(addressOf(objects[index])->path);
        }
        SelectionReader reader(query, application, memory);
        std::vector<QString> read =
            reader.read(paths, hinted && hinted->name == name ? hinted->path : std::string());
        for (size_t member = 0; member < members.size(); ++member) {
            results[members[member]] = std::move(read[member]);
        }
    }
    return results;
}

}  // namespace mirulex::host::atspi
