/*
 * Checks a parsed document against a JSON Schema, knowing just the keywords handled here, and adds
 * one rule of its own: members must follow the order of the schema's `properties`. check() hands
 * every keyword of a schema object to apply(), which goes back to check() for members, items,
 * references and options. Faults are gathered as lines of place and reason, so one run reports
 * them all. A keyword it does not know is itself a fault, so that no rule of the schema is passed
 * over in silence.
 */
#include "report/schema_check.hpp"

#include <algorithm>

namespace test {

namespace {

bool same(const json_node& a, const json_node& b) {
    if (a.what != b.what) {
        return false;
    }
    switch (a.what) {
    case json_node::kind::null:
        return true;
    case json_node::kind::boolean:
        return a.boolean == b.boolean;
    case json_node::kind::integer:
        return a.integer == b.integer;
    case json_node::kind::number:
    case json_node::kind::string:
        return a.text == b.text;
    case json_node::kind::array:
        return std::equal(a.items.begin(), a.items.end(), b.items.begin(), b.items.end(), same);
    case json_node::kind::object:
        return a.members.size() == b.members.size() &&
               std::equal(a.members.begin(), a.members.end(), b.members.begin(),
                          [](const auto& x, const auto& y) {
                              return x.first == y.first && same(x.second, y.second);
                          });
    }
    return false;
}

struct checker {
    const json_node& root;
    std::vector<std::string> faults;

    void fault(const std::string& where, const std::string& what) {
        faults.push_back((where.empty() ? std::string("(document)") : where) + ": " + what);
    }

    // A whole number also passes as "number", but 1.0 does not pass as "integer", since the reader
    // goes by how it was written.
    bool is_type(const json_node& v, const std::string& type) const {
        return kind_name(v.what) == type ||
               (type == "number" && v.what == json_node::kind::integer);
    }

    void check(const json_node& schema, const json_node& v, const std::string& where) {
        if (schema.what != json_node::kind::object) {
            fault(where, "the schema here is no object");
            return;
        }
        for (const auto& [keyword, value] : schema.members) {
            apply(keyword, value, schema, v, where);
        }
    }

    // Needs the whole schema besides the keyword's own value, because additionalProperties has to
    // look at the `properties` beside it.
    void apply(const std::string& keyword, const json_node& value, const json_node& schema,
               const json_node& v, const std::string& where) {
        if (keyword == "description" || keyword == "title" || keyword == "$schema" ||
            keyword == "$id" || keyword == "$defs") {
            return;
        }
        if (keyword == "type") {
            // `type` may be one name or an array of them. A string node has no items and an
            // array's own text is not used, so both forms fill the same list.
            std::vector<std::string> types;
            if (value.what == json_node::kind::string) {
                types.push_back(value.text);
            }
            for (const json_node& t : value.items) {
                types.push_back(t.text);
            }
            if (std::none_of(types.begin(), types.end(),
                             [&](const std::string& t) { return is_type(v, t); })) {
                fault(where, "is " + kind_name(v.what) + ", not of the schema's type");
            }
        } else if (keyword == "required") {
            for (const json_node& key : value.items) {
                // A value that is no object passes here; it is for `type` to refuse it.
                if (v.what == json_node::kind::object && !v.has(key.text)) {
                    fault(where, "has no \"" + key.text + "\"");
                }
            }
        } else if (keyword == "properties") {
            properties(value, v, where);
        } else if (keyword == "additionalProperties") {
            if (value.what != json_node::kind::boolean || value.boolean) {
                fault(where, "the check knows additionalProperties false only");
                return;
            }
            for (const auto& member : v.members) {
                if (!schema.has("properties") || !schema.at("properties").has(member.first)) {
                    fault(where, "has \"" + member.first + "\", which the schema does not name");
                }
            }
        } else if (keyword == "items") {
            for (std::size_t k = 0; k < v.items.size(); ++k) {
                check(value, v.items[k], where + "[" + std::to_string(k) + "]");
            }
        } else if (keyword == "enum") {
            if (std::none_of(value.items.begin(), value.items.end(),
                             [&](const json_node& e) { return same(e, v); })) {
                fault(where, "is none of the schema's values");
            }
        } else if (keyword == "const") {
            if (!same(value, v)) {
                fault(where, "is not the schema's value");
            }
        } else if (keyword == "minItems" || keyword == "maxItems") {
            const auto n = static_cast<long long>(v.items.size());
            if (v.what == json_node::kind::array &&
                (keyword == "minItems" ? n < value.integer : n > value.integer)) {
                fault(where, "holds " + std::to_string(n) + " items, against " + keyword);
            }
        } else if (keyword == "oneOf") {
            // Matching none, the faults of the option of the value's own type tell why.
            int valid = 0;
            std::vector<std::string> nearest;
            // The start of the fault an option gives when its `type` rejects this very value. For
            // an object that may be null or an object, the null option's faults begin so and are
            // dropped, and the object option's are kept. As the place is part of it, a wrong type
            // deeper down does not rule an option out.
            const std::string other_type =
                (where.empty() ? std::string("(document)") : where) + ": is " + kind_name(v.what);
            for (const json_node& option : value.items) {
                // A checker of its own for each option, so that the faults of a failed option
                // don't count when another one fits.
                checker inner{root, {}};
                inner.check(option, v, where);
                valid += inner.faults.empty() ? 1 : 0;
                if (std::none_of(
                        inner.faults.begin(), inner.faults.end(),
                        [&](const std::string& f) { return f.rfind(other_type, 0) == 0; })) {
                    nearest = inner.faults;
                }
            }
            if (valid != 1) {
                fault(where, "matches " + std::to_string(valid) + " of oneOf, not one");
                faults.insert(faults.end(), nearest.begin(), nearest.end());
            }
        } else if (keyword == "$ref") {
            // Only references into the root's own $defs are followed: the name is what stands
            // after these eight characters.
            const std::string head = "#/$defs/";
            if (value.text.rfind(head, 0) != 0 || !root.has("$defs") ||
                !root.at("$defs").has(value.text.substr(head.size()))) {
                fault(where, "the schema's $ref " + value.text + " leads nowhere");
                return;
            }
            check(root.at("$defs").at(value.text.substr(head.size())), v, where);
        } else {
            fault(where, "the schema uses " + keyword + ", which the check does not know");
        }
    }

    // Each member by its schema, and the members in the order of the schema's properties.
    void properties(const json_node& props, const json_node& v, const std::string& where) {
        std::size_t last = 0;
        for (const auto& [key, member] : v.members) {
            const auto at = std::find_if(props.members.begin(), props.members.end(),
                                         [&](const auto& p) { return p.first == key; });
            if (at == props.members.end()) {
                continue; // additionalProperties judges it
            }
            const auto place = static_cast<std::size_t>(at - props.members.begin());
            // `last` is the place of the previous known member. With places 0, 2, 1, 3 only the
            // third is reported: 1 is below 2, then `last` drops to 1 and 3 is in order again.
            if (place < last) {
                fault(where, "\"" + key + "\" stands out of the schema's order");
            }
            last = place;
            check(at->second, member, where.empty() ? key : where + "." + key);
        }
    }
};

} // namespace

// An empty result means the document fits. The empty place stands for the document itself, which
// fault() prints as "(document)".
std::vector<std::string> schema_faults(const json_node& schema, const json_node& document) {
    checker c{schema, {}};
    c.check(schema, document, "");
    return c.faults;
}

} // namespace test
