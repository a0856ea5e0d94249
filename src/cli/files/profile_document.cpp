#include "cli/files/profile_document.h"

#include "cli/files/profile.h"
#include "cli/quote.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qvlk::cli {
namespace {

using Json = nlohmann::ordered_json;

// Builds the document from the parser's events as the library's own builder
// does, but without its two steps that cost a pass over the items so far for
// each new one: the ordered map looks for a key before it adds it, and a
// parse with a callback looks through a list for dropped items each time one
// of its objects ends. Either made a 1 MiB profile take seconds.
class DocumentBuilder {
public:
    explicit DocumentBuilder(ProfileDocument& document) : document_(document) {}

    bool null() { return place(nullptr) != nullptr; }
    bool boolean(bool value) { return place(value) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return place(value) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return place(value) != nullptr; }
    bool number_float(Json::number_float_t value, const Json::string_t& written)
    {
        if (settingsDepth_ != 0 && open_.size() == settingsDepth_)
            document_.settingsNumbers.emplace_back(key_, written);
        return place(value) != nullptr;
    }
    bool string(Json::string_t& value) { return place(std::move(value)) != nullptr; }
    bool binary(Json::binary_t& value) { return place(std::move(value)) != nullptr; }
    bool start_object(std::size_t)
    {
        const bool settings = open_.size() == 1 && open_.back()->is_object() && key_ == "settings";
        open_.push_back(place(Json::object()));
        if (settings)
            settingsDepth_ = open_.size();
        keys_.emplace_back();
        return true;
    }
    bool key(Json::string_t& key)
    {
        if (!keys_.back().insert(key).second && !twice_)
            twice_ = key;
        key_ = std::move(key);
        return true;
    }
    bool end_object()
    {
        if (open_.size() == settingsDepth_)
            settingsDepth_ = 0;
        open_.pop_back();
        keys_.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        open_.push_back(place(Json::array()));
        return true;
    }
    bool end_array()
    {
        open_.pop_back();
        return true;
    }
    // Thrown as the library's own parse throws it, of its own type.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

    // The first key given twice in one object.
    const std::optional<std::string>& twice() const { return twice_; }

private:
    Json* place(Json value)
    {
        if (open_.empty()) {
            document_.json = std::move(value);
            return &document_.json;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            auto& items = parent.get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        // Appended without the map's search: the keys are told apart above.
        // A key given twice is appended twice, and the document refused.
        auto& members = static_cast<Json::object_t::Container&>(parent.get_ref<Json::object_t&>());
        members.emplace_back(std::move(key_), std::move(value));
        return &members.back().second;
    }

    ProfileDocument& document_;
    std::vector<Json*> open_;                           // the objects and lists being read, innermost last
    std::vector<std::unordered_set<std::string>> keys_; // the keys of each object being read
    std::string key_;                                   // the key of the value to come
    std::size_t settingsDepth_ = 0;                     // while "settings" is read: the count of open_ that holds it
    std::optional<std::string> twice_;
};

// The library's message, whose "last read" quotes as much of the text as it
// read into the bad token: only that quote is cut.
std::string parserMessage(const std::string& what)
{
    constexpr std::string_view marker = "last read: '";
    const std::size_t at = what.find(marker);
    if (at == std::string::npos)
        return what;
    std::string read = what.substr(at + marker.size());
    if (!read.empty() && read.back() == '\'')
        read.pop_back();
    return what.substr(0, at + marker.size() - 1) + quotedValue(read);
}

} // namespace

const std::string& ProfileDocument::settingsNumber(const std::string& key) const
{
    // The last, as the document's object keeps it: a key given twice is refused anyway.
    const auto it = std::find_if(settingsNumbers.rbegin(), settingsNumbers.rend(),
                                 [&](const auto& entry) { return entry.first == key; });
    return it->second;
}

std::variant<ProfileDocument, Refusal> parseProfileDocument(const std::string& text)
{
    if (text.size() > kProfileLimit)
        return Refusal{"the profile is larger than 1 MiB"};
    // The parser takes a NUL byte for the end of the text and would not see what follows it.
    if (text.find('\0') != std::string::npos)
        return Refusal{"the profile is not JSON: it holds a NUL byte"};
    ProfileDocument document;
    DocumentBuilder builder(document);
    try {
        Json::sax_parse(text, &builder);
    } catch (const Json::out_of_range&) {
        return Refusal{"the profile holds a number beyond the range of a double"};
    } catch (const Json::exception& e) {
        // The library's message quotes the text it read, which may be long.
        return Refusal{"the profile is not JSON: " + parserMessage(e.what())};
    }
    if (builder.twice())
        return Refusal{"the profile gives the field " + quotedValue(*builder.twice()) + " twice"};
    return document;
}

} // namespace qvlk::cli
