/*
 * Turns the text of a form description into live components in three passes: Lexer cuts it into
 * tokens, Parser makes a FormObject tree of them, and Builder applies that tree to a root
 * component. A pass ends before the next one starts, so a syntax error is found before any
 * component is created. Errors in the text go through Fail, which throws EReadError with the file
 * and line. Builder keeps pointers into the tree until its references are set, so the tree has to
 * outlive the run.
 */
#include "platform/FormReader.h"

#include "platform/EmbeddedFiles.h"
#include "platform/SysUtils.h"
#include "platform/Utf8.h"

#include <cctype>
#include <limits>

namespace vcl {
namespace {

// Builds messages like `A.form(12): unknown class 'TFoo'`; an empty word leaves out the quoted
// part.
[[noreturn]] void Fail(std::string_view file, int line, std::string_view word, std::string_view what)
{
    std::string message = std::string(file) + "(" + std::to_string(line) + "): " + std::string(what);
    if (!word.empty())
        message += " '" + std::string(word) + "'";
    throw EReadError(AnsiString::FromUtf8(message));
}

// The parameter is unsigned because isalpha and isalnum are undefined for negative values, which
// bytes from 0x80 up would be as a signed char. A dot may continue a word but not start one, so
// Font.Height is a single token.
bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '.'; }

// Walks the text once with FPos, counting lines in FLine. The text is copied but the file name
// only viewed, so the name must outlive the lexer; the tokens own their text and do not depend on
// it.
class Lexer {
public:
    Lexer(std::string_view file, std::string_view text) : FFile(file), FText(text) {}

    std::vector<FormToken> Run()
    {
        std::vector<FormToken> tokens;
        for (;;) {
            SkipBlanks();
            FormToken t;
            // Taken after the blanks are skipped, so it is the line the token starts on and not
            // the one where the last token ended.
            t.Line = FLine;
            // The token is still of its default kind, End. The list therefore closes with an End
            // token even for empty text, which the parser relies on to stay within bounds.
            if (FPos >= FText.size()) {
                tokens.push_back(t);
                return tokens;
            }
            const auto c = static_cast<unsigned char>(FText[FPos]);
            if (IsWordStart(c)) {
                size_t start = FPos;
                while (FPos < FText.size() && IsWordChar(static_cast<unsigned char>(FText[FPos])))
                    ++FPos;
                t.Kind = FormToken::Type::Word;
                t.Text = FText.substr(start, FPos - start);
            } else if (std::isdigit(c) || (c == '-' && FPos + 1 < FText.size() &&
                                           std::isdigit(static_cast<unsigned char>(FText[FPos + 1])))) {
                // A minus sign gets here only with a digit directly after it; a lone one is an
                // unexpected character.
                t.Kind = FormToken::Type::Int;
                t.Int = ReadInt(t.Text);
            } else if (c == '"') {
                t.Kind = FormToken::Type::String;
                t.Text = ReadString();
            } else if (c == '@') {
                ++FPos;
                t.Kind = FormToken::Type::At;
                t.Text = "@";
            } else if (c == '=' || c == ':' || c == ',' || c == '[' || c == ']' || c == '(' || c == ')') {
                ++FPos;
                t.Kind = FormToken::Type::Symbol;
                t.Text = std::string(1, static_cast<char>(c));
            } else {
                // The first byte of a multi-byte character is not valid UTF-8 by itself, so
                // Printable turns it into a form like \xE3.
                Fail(FFile, FLine, Printable(FText.substr(FPos, 1)), "unexpected character");
            }
            tokens.push_back(std::move(t));
        }
    }

private:
    void SkipBlanks()
    {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\n') {
                ++FLine;
                ++FPos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++FPos;
            } else if (c == '#') {
                // Stops at the newline without consuming it, so the next round counts the line.
                while (FPos < FText.size() && FText[FPos] != '\n')
                    ++FPos;
            } else {
                return;
            }
        }
    }

    // The limit is checked after each digit, so the 64-bit value cannot overflow however long the
    // number is: it is at most 2147483647 before it is multiplied by ten. The sign is applied
    // last, which makes the range symmetric: -2147483647 is read, -2147483648 is refused.
    std::int64_t ReadInt(std::string& text)
    {
        size_t start = FPos;
        bool negative = FText[FPos] == '-';
        if (negative)
            ++FPos;
        std::int64_t value = 0;
        while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) {
            value = value * 10 + (FText[FPos] - '0');
            ++FPos;
            if (value > std::numeric_limits<std::int32_t>::max())
                Fail(FFile, FLine, FText.substr(start, FPos - start), "number out of range");
        }
        text = FText.substr(start, FPos - start);
        // Without this check 12px would become the number 12 and the word px. A fraction such as
        // 1.5 is refused here too, since the dot is a word character.
        if (FPos < FText.size() && IsWordChar(static_cast<unsigned char>(FText[FPos])))
            Fail(FFile, FLine, text + FText[FPos], "malformed number");
        return negative ? -value : value;
    }

    // Returns the contents without the quotes and with escapes resolved: "a\"b" gives a"b. Only
    // the quote and the backslash can be escaped, and a string must end on the line it began on.
    std::string ReadString()
    {
        const int line = FLine;
        std::string out;
        ++FPos;
        for (;;) {
            if (FPos >= FText.size() || FText[FPos] == '\n')
                Fail(FFile, line, Printable(out), "unterminated string");
            char c = FText[FPos++];
            if (c == '"')
                break;
            if (c == '\\') {
                if (FPos >= FText.size() || (FText[FPos] != '"' && FText[FPos] != '\\'))
                    Fail(FFile, line, Printable(out), "bad escape in string");
                c = FText[FPos++];
            }
            out += c;
        }
        // Checked on the finished string, because a single byte says nothing about the sequence it
        // belongs to. The message quotes no word here.
        if (!IsValidUtf8(out))
            Fail(FFile, line, "", "string is not UTF-8");
        return out;
    }

    // A word fit to quote in a message: invalid bytes as \xNN.
    static std::string Printable(std::string_view s)
    {
        if (IsValidUtf8(s))
            return std::string(s);
        std::string out;
        for (char c : s) {
            auto b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                out += c;
            } else {
                static const char hex[] = "0123456789ABCDEF";
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 15];
            }
        }
        return out;
    }

    std::string_view FFile;
    std::string FText;
    size_t FPos = 0;
    int FLine = 1;
};

// Recursive descent with one token of lookahead. The methods hand out references into FTokens,
// which stay valid because the list is not changed after construction.
class Parser {
public:
    Parser(std::string_view file, std::vector<FormToken> tokens) : FFile(file), FTokens(std::move(tokens)) {}

    FormObject Run()
    {
        FormObject root = Object();
        if (Peek().Kind != FormToken::Type::End)
            Fail(FFile, Peek().Line, Peek().Text, "text after the last 'end'");
        return root;
    }

private:
    const FormToken& Peek() const { return FTokens[FPos]; }
    // Stays on the End token instead of stepping past it, so FPos remains a valid index however
    // often this is called.
    const FormToken& Next()
    {
        const FormToken& t = FTokens[FPos];
        if (t.Kind != FormToken::Type::End)
            ++FPos;
        return t;
    }
    // An End token has no text to quote, so it gets wording of its own.
    [[noreturn]] void Unexpected(const FormToken& t, std::string_view expected)
    {
        if (t.Kind == FormToken::Type::End)
            Fail(FFile, t.Line, "", std::string("end of file where ") + std::string(expected) + " was expected");
        Fail(FFile, t.Line, t.Text, std::string(expected) + " expected, found");
    }
    // Consumes one token and checks it. An empty `text` accepts any token of that kind, as for
    // names, while a given one must match exactly.
    const FormToken& Expect(FormToken::Type kind, std::string_view text, std::string_view what)
    {
        const FormToken& t = Next();
        if (t.Kind != kind || (!text.empty() && t.Text != text))
            Unexpected(t, what);
        return t;
    }
    bool IsSymbol(std::string_view s) const { return Peek().Kind == FormToken::Type::Symbol && Peek().Text == s; }

    // Nesting is bounded by the token count, but a deep chain of objects is
    // still refused early to keep the stack small.
    static constexpr int MaxDepth = 32;

    // Reads one object from its 'object' to the matching 'end', calling itself for children.
    // FDepth counts the objects open at this point: 32 inside one another are accepted, the 33rd
    // is refused.
    FormObject Object()
    {
        if (++FDepth > MaxDepth)
            Fail(FFile, Peek().Line, Peek().Text, "objects nested too deep");
        FormObject o;
        const FormToken& kw = Expect(FormToken::Type::Word, "object", "'object'");
        o.Line = kw.Line;
        const FormToken& name = Expect(FormToken::Type::Word, "", "a component name");
        // The lexer lets dots into words for the sake of property names; a component's name may
        // not have one.
        if (name.Text.find('.') != std::string::npos)
            Fail(FFile, name.Line, name.Text, "component name with a dot");
        o.Name = name.Text;
        Expect(FormToken::Type::Symbol, ":", "':'");
        o.ClassName = Expect(FormToken::Type::Word, "", "a class name").Text;
        for (;;) {
            const FormToken& t = Peek();
            // 'end' and 'object' are tested before a word is taken as a property, so neither can
            // be a property's name.
            if (t.Kind == FormToken::Type::Word && t.Text == "end") {
                Next();
                break;
            }
            if (t.Kind == FormToken::Type::Word && t.Text == "object") {
                o.Children.push_back(Object());
                continue;
            }
            if (t.Kind != FormToken::Type::Word)
                Unexpected(t, "a property, 'object' or 'end'");
            FormProperty p;
            p.Line = t.Line;
            p.Name = Next().Text;
            Expect(FormToken::Type::Symbol, "=", "'='");
            p.Value = Value();
            o.Properties.push_back(std::move(p));
        }
        // Counts only the way back on success; after an error the exception abandons the whole
        // parser.
        --FDepth;
        return o;
    }

    // The first token decides the kind. A plain word becomes an Ident without any check, and
    // whether it is a valid enumeration value, handler or component is settled when the property
    // is set.
    PropValue Value()
    {
        PropValue v;
        const FormToken& t = Next();
        switch (t.Kind) {
        case FormToken::Type::Int:
            v.Kind = PropValue::Type::Int;
            v.Int = t.Int;
            return v;
        case FormToken::Type::String:
            v.Kind = PropValue::Type::String;
            v.Text = t.Text;
            return v;
        case FormToken::Type::Word:
            v.Kind = PropValue::Type::Ident;
            v.Text = t.Text;
            return v;
        case FormToken::Type::At: {
            const FormToken& name = Expect(FormToken::Type::String, "", "a file name in quotes");
            // Looked up during parsing, so a missing file is reported with its line. The bytes are
            // then copied into the value.
            const std::string* data = FindEmbeddedFile(name.Text);
            if (!data)
                Fail(FFile, name.Line, name.Text, "no embedded file");
            v.Kind = PropValue::Type::Data;
            v.Text = *data;
            return v;
        }
        case FormToken::Type::Symbol:
            if (t.Text == "[") {
                v.Kind = PropValue::Type::Set;
                // [] is an empty set, and a comma before the closing bracket is accepted: [a, b,]
                // gives two items.
                while (!IsSymbol("]")) {
                    v.Items.push_back(Expect(FormToken::Type::Word, "", "a set member").Text);
                    if (!IsSymbol("]"))
                        Expect(FormToken::Type::Symbol, ",", "',' or ']'");
                }
                Next();
                return v;
            }
            if (t.Text == "(") {
                v.Kind = PropValue::Type::List;
                // The strings follow one another without commas; a comma here is an error. The end
                // of the text fails in Expect, so the loop cannot run on.
                while (!IsSymbol(")"))
                    v.Items.push_back(Expect(FormToken::Type::String, "", "a string or ')'").Text);
                Next();
                return v;
            }
            break;
        default:
            break;
        }
        Unexpected(t, "a value");
    }

    std::string_view FFile;
    std::vector<FormToken> FTokens;
    size_t FPos = 0;
    int FDepth = 0;
};

// A property that names another component, put off until all of them exist. Source points into the
// caller's description, not to a copy.
struct PendingReference {
    TComponent* Target;
    const PropertyInfo* Property;
    const FormProperty* Source;
};

// Applies a description to a root that already exists. The root owns all components created here,
// whatever their parent, so names are looked up in one place.
class Builder {
public:
    Builder(std::string_view file, TComponent& root) : FFile(file), FRoot(root) {}

    void Run(const FormObject& description)
    {
        const ClassInfo& rootClass = FRoot.GetClassInfo();
        if (description.ClassName != rootClass.Name)
            Fail(FFile, description.Line, description.ClassName, "description is for another class than " + rootClass.Name);
        FRoot.Name = UniqueRootName(description.Name);
        Apply(FRoot, description);
        // A reference may name a component created later: a form's ActiveControl is read before
        // any of its children exists.
        for (const PendingReference& r : FPending)
            SetProperty(*r.Target, *r.Property, *r.Source);
        FRoot.Loaded();
        // This also reaches controls nested inside others, as the root owns them too. Loaded comes
        // after the references, so a component can rely on them there.
        for (int i = 0; i < FRoot.ComponentCount(); ++i)
            FRoot.Components(i)->Loaded();
    }

private:
    // Sets the target's own properties, then creates its children, depth first. The parser keeps
    // the two in separate lists, so a property written after a child in the text is still set
    // before that child is created.
    void Apply(TComponent& target, const FormObject& o)
    {
        const ClassInfo& cls = target.GetClassInfo();
        for (const FormProperty& p : o.Properties) {
            const PropertyInfo* prop = cls.FindProperty(p.Name);
            if (!prop)
                Fail(FFile, p.Line, p.Name, "unknown property of " + cls.Name);
            if (prop->IsReference)
                FPending.push_back({&target, prop, &p});
            else
                SetProperty(target, *prop, p);
        }
        for (const FormObject& child : o.Children)
            Create(target, child);
    }

    void Create(TComponent& parent, const FormObject& o)
    {
        // A class that is known but has no Create function is refused like one that is not known
        // at all.
        const ClassInfo* cls = FindClass(o.ClassName);
        if (!cls || !cls->Create)
            Fail(FFile, o.Line, o.ClassName, "unknown class");
        if (FRoot.FindComponent(AnsiString(o.Name)))
            Fail(FFile, o.Line, o.Name, "duplicate component name");
        // Owned by the root from here on, so a failure below frees it too.
        TComponent* c = cls->Create(&FRoot);
        c->Name = AnsiString(o.Name);
        if (!parent.AdoptChild(c))
            Fail(FFile, o.Line, o.Name, "cannot be placed in " + std::string(parent.Name.Bytes()));
        // A component needs no matching field in the root class, but where there is one, its type
        // has to fit.
        const FieldInfo* field = FRoot.GetClassInfo().FindField(o.Name);
        if (field && !field->Set(FRoot, c))
            Fail(FFile, o.Line, o.Name, "field is of class " + field->ClassName + ", not " + o.ClassName);
        // By now the component has its name, owner, parent and field, so its property setters can
        // count on them.
        Apply(*c, o);
    }

    // A ValueError does not know where the value stood, so it becomes an error with file and line
    // here, for example "not a control that takes the focus for 'ActiveControl'". Other exceptions
    // pass through unchanged.
    void SetProperty(TComponent& target, const PropertyInfo& prop, const FormProperty& p)
    {
        try {
            prop.Set(target, p.Value, FRoot);
        } catch (const PropValue::ValueError& e) {
            Fail(FFile, p.Line, p.Name, e.What + " for");
        }
    }

    // The description's name, or with "_1", "_2"... when the owner has
    // another component of that name already (a second box of a kind).
    AnsiString UniqueRootName(const std::string& name) const
    {
        const TComponent* owner = FRoot.Owner();
        auto taken = [&](const AnsiString& candidate) {
            const TComponent* found = owner ? owner->FindComponent(candidate) : nullptr;
            // Finding the root itself under the name is no clash. A root without an owner keeps
            // the description's name.
            return found && found != &FRoot;
        };
        AnsiString unique(name);
        for (int n = 1; taken(unique); ++n)
            unique = AnsiString(name + "_" + std::to_string(n));
        return unique;
    }

    std::string_view FFile;
    TComponent& FRoot;
    std::vector<PendingReference> FPending;
};

}  // namespace

std::vector<FormToken> LexFormText(std::string_view fileName, std::string_view text)
{
    return Lexer(fileName, text).Run();
}

FormObject ParseFormText(std::string_view fileName, std::string_view text)
{
    return Parser(fileName, LexFormText(fileName, text)).Run();
}

void BuildForm(std::string_view fileName, const FormObject& description, TComponent& root)
{
    Builder(fileName, root).Run(description);
}

}  // namespace vcl
