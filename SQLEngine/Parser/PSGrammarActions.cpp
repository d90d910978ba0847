/*
 * Turns the reductions of a SQL grammar into parse tree nodes: the functions here make nodes
 * through the builder or straight in its arena, run the limit checker's name checks and counters
 * on the way, and hand the node back as the rule's value. Two kinds of null have to be kept apart.
 * A null pointer is a failure that most functions pass upward, while an omitted part is a node of
 * type PS_DT_NULL; PSGBuildOpt and its like take a null pointer as an omitted part and put that
 * node in. Children are found by position, so their order is part of each node's contract. ORDER
 * BY and LIMIT are built on their own first and merged into their query afterwards.
 */
#include "SQLEngine/Parser/PSGrammarActions.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SQLEngine/Parser/Generated/PSParseTreeGrammar.hpp"
#include "SQLEngine/Parser/PSAbstractParseTreeBuilder.h"
#include "SQLEngine/Parser/PSLimitChecker.h"
#include "SQLEngine/Parser/PSNodeArena.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // True only for the node that stands for an omitted part. A null pointer gives false, so a
        // caller that must rule out both tests both, as CheckIfPresent does.
        bool IsNull(const PSParseNode* in_node)
        {
            return (nullptr != in_node) && (PS_DT_NULL == in_node->GetDataType());
        }

        // The data type is tested before the kind because other nodes answer GetNonTerminalType
        // too: a flag node returns the kind of the construct it marks, so a star flag made with
        // PS_NT_COLUMN_NAME would otherwise pass for an interior node of that kind.
        bool IsKind(const PSParseNode* in_node, std::int32_t in_ntType)
        {
            return (nullptr != in_node) && (PS_DT_PARENT == in_node->GetDataType()) &&
                   (in_ntType == in_node->GetNonTerminalType());
        }

        // Lets an action trace its reason and fail in one return statement. It writes to the trace
        // and nowhere else; an error in the SQL text goes through PSGReportError, which knows the
        // location.
        PSParseNode* Fail(const char* in_message)
        {
            KELVO_TRACE(::Kelvo::KELVO_TRACE_ERROR, "yyparse: %s", in_message);
            return nullptr;
        }

        // One text for a failed attachment, whether TryAppend or TryAssign returned false or
        // AddChild threw.
        constexpr const char* APPEND_FAILURE = "PSParseNode::AddChild threw std::bad_alloc";

        /// Appends children known not to be null: to a node without children at once, else one
        /// by one.
        [[gnu::noinline]] PSParseNode* AppendEach(PSBuilder* in_builder, PSNonTerminalParseNode* io_parent, PSParseNode* const* in_children, std::size_t in_count)
        {
            PSNodeArena& arena = in_builder->GetArena();
            // The bound protects the cast: without it a count of 2^32 + 1 would shrink to 1 and
            // the remaining children would be lost without an error.
            if ((in_count <= UINT32_MAX) && io_parent->TryAssign(in_children, static_cast<std::uint32_t>(in_count), arena))
            {
                return io_parent;
            }
            // Reached when the children could not be taken in one step, for instance because the
            // node already has some; the new ones then follow those in order.
            for (std::size_t i = 0; i < in_count; ++i)
            {
                // A failure here leaves the children before i attached. The caller gets null and
                // must give up the whole node, not try the append again.
                if (!io_parent->TryAppend(in_children[i], arena))
                {
                    return Fail(APPEND_FAILURE);
                }
            }
            return io_parent;
        }

        /// Appends children known not to be null: straight into the node's own room when it
        /// has none yet and they fit (what a node just made nearly always gets).
        inline PSParseNode* AppendAll(PSBuilder* in_builder, PSNonTerminalParseNode* io_parent, PSParseNode* const* in_children, std::size_t in_count)
        {
            if (io_parent->TryAssign(in_children, static_cast<std::uint32_t>(in_count)))
            {
                return io_parent;
            }
            // This path hands the arena along, for children that do not fit the node's own room or
            // a node that already has some.
            return AppendEach(in_builder, io_parent, in_children, in_count);
        }

        PSParseNode* AppendAll(PSBuilder* in_builder, PSNonTerminalParseNode* io_parent, std::initializer_list<PSParseNode*> in_children)
        {
            return AppendAll(in_builder, io_parent, in_children.begin(), in_children.size());
        }

        /// The most children a node is built with at once (a SELECT's seven).
        constexpr std::size_t MOST_BUILT_CHILDREN = 8;

        /// A node of the kind with the children, each omitted one (null) replaced by the
        /// arena's null node in io_children. Inlined, so that an action passing a fixed
        /// list pays for no loop over it.
        [[gnu::always_inline]] inline PSParseNode* BuildWithNulls(PSBuilder* in_builder, std::int32_t in_ntType, PSParseNode** io_children, std::size_t in_count)
        {
            PSNonTerminalParseNode* parent = in_builder->BuildNonTerminalNode(in_ntType);
            if (nullptr == parent)
            {
                return Fail("Parent was NULL");
            }
            // The null node is asked for at the first gap and then reused, so {a, null, b, null}
            // becomes {a, n, b, n} with the same n twice. One null node can therefore sit in
            // several positions and must not be changed through one of them.
            PSParseNode* null = nullptr;
            for (std::size_t i = 0; i < in_count; ++i)
            {
                if (nullptr != io_children[i])
                {
                    continue;
                }
                if (nullptr == null)
                {
                    null = in_builder->BuildNullNode();
                    if (nullptr == null)
                    {
                        // The gaps before this point may already be filled, but nothing has been
                        // attached to the parent yet.
                        return Fail("Node was NULL");
                    }
                }
                io_children[i] = null;
            }
            return AppendAll(in_builder, parent, io_children, in_count);
        }

        /// Takes a node out of the builder: an arena node stays in the arena until the tree goes.
        void Drop(PSBuilder* in_builder, PSParseNode* in_node)
        {
            // Release ends the builder's hold and the returned owner is reset at once. Callers
            // that still need the node's children first hang them under another node.
            in_builder->Release(in_node).reset();
        }

        // Compares whole words without regard to ASCII case. A null in_text is simply unequal,
        // while in_expected must point to a string.
        bool EqualsIgnoringCase(const char* in_text, const char* in_expected)
        {
            if (nullptr == in_text)
            {
                return false;
            }
            for (; ('\0' != *in_text) && ('\0' != *in_expected); ++in_text, ++in_expected)
            {
                // Only a to z are folded, by arithmetic and not by locale, so the bytes of
                // multi-byte UTF-8 characters are compared exactly.
                const auto upper = [](char in_c) { return (('a' <= in_c) && (in_c <= 'z')) ? static_cast<char>(in_c - 'a' + 'A') : in_c; };
                if (upper(*in_text) != upper(*in_expected))
                {
                    return false;
                }
            }
            // The loop ends at the first terminator of either string, and the words are equal only
            // if both ended there: "t" against "ts" stops at '\0' and 's' and gives false.
            return *in_text == *in_expected;
        }

        /// The truth value an unquoted name spells ("true" for TRUE, True...), or null: the
        /// server reads those two words as the BOOLEAN literals, never as column names.
        const char* TruthWordOf(std::string_view in_word)
        {
            // Equal sizes are required before the loop, which keeps in_expected[i] in range. Only
            // the written word is folded, so in_expected has to be lower case: "True" becomes t,
            // r, u, e and matches "true".
            const auto spells = [in_word](std::string_view in_expected) {
                if (in_word.size() != in_expected.size())
                {
                    return false;
                }
                for (std::size_t i = 0; i < in_word.size(); ++i)
                {
                    const char c = in_word[i];
                    if (((('A' <= c) && (c <= 'Z')) ? static_cast<char>(c - 'A' + 'a') : c) != in_expected[i])
                    {
                        return false;
                    }
                }
                return true;
            };
            // The results are string literals with static storage, so they do not depend on the
            // life of in_word, and the literal node gets lower-case text however the word was
            // written.
            if (spells("true"))
            {
                return "true";
            }
            return spells("false") ? "false" : nullptr;
        }

        // Measures in UTF-8 bytes, the unit in which PSGReportError steps a location back; a name
        // with multi-byte characters counts more than its letters. The node must not be null.
        std::size_t Utf8Length(const PSParseNode* in_node)
        {
            return in_node->ToString().GetAsUTF8().size();
        }

        /// The written text of a column reference: its names joined by dots.
        std::size_t ReferenceLength(const PSParseNode* in_reference)
        {
            // For the children (null, null, t1, col) the two leading gaps add nothing, t1 adds 2,
            // and col adds a dot and 3, which gives 6 for "t1.col".
            std::size_t length = 0;
            bool first = true;
            for (std::uint32_t i = 0; i < in_reference->GetChildCount(); ++i)
            {
                const PSParseNode* child = in_reference->GetChild(i);
                // The dot is counted before the child is looked at, so a gap after the first name
                // keeps its dot: (c, null, t) gives 1 + 1 + 1 + 1 = 4, the length of "c..t".
                if (!first)
                {
                    ++length;
                }
                if (!IsNull(child))
                {
                    length += Utf8Length(child);
                    first = false;
                }
                else if (!first)
                {
                    first = false;
                }
            }
            return length;
        }

        /// Every LIMIT or TOP value is an unsigned integer literal or a parameter.
        bool CheckLimitValues(PSBuilder* in_builder, const PSParseNode* in_limit, PSLTYPE* io_location)
        {
            // Stops at the first value that is refused, so one clause gives one error. The null
            // node passes as a value that was not written.
            for (std::uint32_t i = 0; i < in_limit->GetChildCount(); ++i)
            {
                const PSParseNode* child = in_limit->GetChild(i);
                // The literal type is asked for only after the node is known to be a literal.
                if (IsNull(child) || (PS_DT_PARAMETER == child->GetDataType()) ||
                    ((PS_DT_LITERAL == child->GetDataType()) && (PS_LITERAL_USINT == child->GetLiteralType())))
                {
                    continue;
                }
                // The error location moves back by the length of the refused value; for the text
                // 1.5 that is 3 bytes.
                PSGReportError(in_builder, io_location, "SyntaxError", Utf8Length(child));
                return false;
            }
            return true;
        }

        /// The select limit made from a LIMIT clause's node.
        PSParseNode* MakeSelectLimit(PSBuilder* in_builder, PSParseNode* in_limit)
        {
            // Both forms end with two children, the count at 0 and the skip or the null node at 1,
            // so a reader of the SELECT need not ask which was written. The value nodes are reused
            // and not copied, which is why MoveLimitIntoSelect drops the clause's node only
            // afterwards.
            if (IsKind(in_limit, PS_NT_LIMIT_SKIP))
            {
                return PSGBuild(in_builder, PS_NT_SELECT_LIMIT_SKIP, {in_limit->GetChild(0), in_limit->GetChild(1)});
            }
            return PSGBuild(in_builder, PS_NT_SELECT_LIMIT, {in_limit->GetChild(0), PSGNull(in_builder)});
        }

        /// Puts the LIMIT clause's values in the SELECT's limit position.
        bool MoveLimitIntoSelect(PSBuilder* in_builder, PSParseNode* io_select, PSParseNode* in_limit, PSLTYPE* io_location)
        {
            // Position 1 of a SELECT holds its limit. If it is already filled, a limit was written
            // inside the SELECT, and a second one from a LIMIT clause is refused, not merged.
            // Nothing has been changed at this point.
            if (!IsNull(io_select->GetChild(1)))
            {
                PSGReportError(in_builder, io_location, "TopAndLimit", 0);
                return false;
            }
            PSParseNode* selectLimit = MakeSelectLimit(in_builder, in_limit);
            if (nullptr == selectLimit)
            {
                return false;
            }
            // The old child has to be read before SetChild, since the position then gives the new
            // one.
            PSParseNode* replaced = io_select->GetChild(1);
            io_select->SetChild(1, selectLimit);
            Drop(in_builder, replaced);
            // The clause's node goes last, when its values already hang under selectLimit.
            Drop(in_builder, in_limit);
            return true;
        }

        /// The name the checks read: a lexed identifier's bytes (no string made), else the
        /// node's string.
        PSNameText NameOf(const PSIdentifierParseNode& in_name)
        {
            return in_name.HasLexedName() ? PSNameText(in_name.GetLexedName()) : PSNameText(in_name.ToString());
        }

        PSNameText NameOf(const PSParseNode& in_name)
        {
            // The cast relies on PSIdentifierParseNode being the only class that answers
            // PS_DT_IDENTIFIER. A new node class with that data type would break it.
            if (PS_DT_IDENTIFIER == in_name.GetDataType())
            {
                return NameOf(static_cast<const PSIdentifierParseNode&>(in_name));
            }
            return PSNameText(in_name.ToString());
        }

        // No value comes back, so an action carries on after this call; what follows from a
        // violation is up to the limit checker.
        void CheckQualifierKeyword(PSBuilder* in_builder, const PSParseNode* in_name)
        {
            // A delimited name is never a keyword, whatever its text.
            if ((nullptr != in_name) && !IsNull(in_name) && !in_name->IsQuoted())
            {
                in_builder->GetLimitChecker().CheckKeywordViolation(NameOf(*in_name));
            }
        }

        // Runs the check on a name that was written and skips both forms of absence, the null
        // pointer and the null node. The name's text is read only after that test.
        template <typename TCheck>
        void CheckIfPresent(const PSParseNode* in_name, TCheck in_check)
        {
            if ((nullptr != in_name) && !IsNull(in_name))
            {
                in_check(NameOf(*in_name));
            }
        }

        /// The length checks of a table name's parts and the reserved-word check of each
        /// undelimited part.
        void CheckTableQualifiers(PSBuilder* in_builder, const PSParseNode* in_catalog, const PSParseNode* in_schema, const PSParseNode* in_table)
        {
            // A name without qualifiers arrives with three null pointers and leaves here. Null
            // nodes do not take this exit, but each check below skips them.
            if ((nullptr == in_catalog) && (nullptr == in_schema) && (nullptr == in_table))
            {
                return;
            }
            PSLimitChecker& checker = in_builder->GetLimitChecker();
            CheckIfPresent(in_catalog, [&checker](const PSNameText& in_text) { checker.CheckCatalogNameLength(in_text); });
            CheckIfPresent(in_schema, [&checker](const PSNameText& in_text) { checker.CheckSchemaNameLength(in_text); });
            CheckIfPresent(in_table, [&checker](const PSNameText& in_text) { checker.CheckTableNameLength(in_text); });
            // A second pass, so that all length checks come before the first keyword check: with a
            // reserved word as catalog and an overlong table name, the length is checked first.
            for (const PSParseNode* name : {in_catalog, in_schema, in_table})
            {
                CheckQualifierKeyword(in_builder, name);
            }
        }

        /// The column reference of a name alone, its node just made: the name checked as a
        /// column's, no catalog, schema nor table (the node holds its four children itself).
        /// Inlined: a select item's three nodes are then made in one call.
        [[gnu::always_inline]] inline PSParseNode* ReferenceOfName(PSBuilder* in_builder, PSIdentifierParseNode* in_name)
        {
            // The name node has to exist first because the check reads the lexed name from it.
            in_builder->GetLimitChecker().CheckLexedColumnName(in_name->GetLexedName(), in_name->IsQuoted());
            try
            {
                PSNodeArena& arena = in_builder->GetArena();
                // Make reports a lack of memory by throwing, unlike the builder's calls above,
                // whose null result is tested. The catch turns it into the null that the other
                // actions expect.
                PSNonTerminalParseNode* const reference = arena.Make<PSNonTerminalParseNode>(PS_NT_COLUMN_REFERENCE);
                PSParseNode* const null = &arena.SharedNull();
                // The positions are catalog, schema, table and column. The shared null node fills
                // the first three.
                PSParseNode* const children[] = {null, null, null, in_name};
                return AppendAll(in_builder, reference, children, 4);
            }
            catch (const std::bad_alloc&)
            {
                return Fail("Node was NULL");
            }
        }

        /// The arena's bytes of a word's name and its column reference.
        constexpr std::size_t WORD_REFERENCE_BYTES =
            PSNodeArena::NodeBytes<PSIdentifierParseNode>() + PSNodeArena::NodeBytes<PSNonTerminalParseNode>();

        /// The arena's bytes of a word column's three nodes.
        constexpr std::size_t WORD_COLUMN_BYTES = WORD_REFERENCE_BYTES + PSNodeArena::NodeBytes<PSNonTerminalParseNode>();

        /// The column reference of a word alone (its bytes the arena's), its two nodes made one
        /// after the other at io_room (WORD_REFERENCE_BYTES of the arena, moved past them),
        /// in_null the arena's null node: the name checked as a column's, no catalog, schema
        /// nor table. Null when the reference cannot take its children. Inline in the select
        /// list's run of words, which makes the nodes of each word with the constants folded;
        /// WordReferenceAt is the one copy every other value's word runs through. io_arena and
        /// in_checker are the builder's, which a run of words asks for once.
        [[gnu::always_inline]] inline PSNonTerminalParseNode* MakeWordReferenceAt(PSNodeArena& io_arena, const PSLimitChecker& in_checker, char*& io_room, std::string_view in_word, bool in_isUnlisted, PSParseNode* in_null)
        {
            // MakeAt moves io_room past each node it makes, so the name takes the first part of
            // the room and the reference the part after it. A further node here would need
            // WORD_REFERENCE_BYTES to grow with it.
            PSIdentifierParseNode* const name = io_arena.MakeAt<PSIdentifierParseNode>(io_room, in_word, false);
            in_checker.CheckLexedColumnName(name->GetLexedName(), false, in_isUnlisted);
            PSNonTerminalParseNode* const reference = io_arena.MakeAt<PSNonTerminalParseNode>(io_room, PS_NT_COLUMN_REFERENCE);
            PSParseNode* const children[] = {in_null, in_null, in_null, name};
            // A node just made takes four children into its own room.
            return reference->TryAssign(children, 4) ? reference : nullptr;
        }

        /// MakeWordReferenceAt, out of line.
        [[gnu::noinline]] PSNonTerminalParseNode* WordReferenceAt(PSBuilder* in_builder, char* in_room, std::string_view in_word, bool in_isUnlisted, PSParseNode* in_null)
        {
            // in_room is this function's own copy, so the caller's pointer does not move. That
            // suits a caller with room for a single word; the run in PSGWordColumns needs the
            // moving pointer and inlines the function above.
            return MakeWordReferenceAt(in_builder->GetArena(), in_builder->GetLimitChecker(), in_room, in_word, in_isUnlisted, in_null);
        }

        /// The arena's null node (out_null) and in_bytes of its room for a word's nodes; null
        /// when memory ran out.
        inline char* RoomWithNull(PSBuilder* in_builder, std::size_t in_bytes, PSParseNode*& out_null) noexcept
        {
            // Both calls may throw std::bad_alloc, which has to be caught here because an
            // exception leaving a noexcept function ends the program. After a null result out_null
            // may or may not be set, so callers test the room first.
            PSNodeArena& arena = in_builder->GetArena();
            try
            {
                out_null = &arena.SharedNull();
                return static_cast<char*>(arena.AllocateBytes(in_bytes));
            }
            catch (const std::bad_alloc&)
            {
                return nullptr;
            }
        }

        /// A select-list column of a word alone (its bytes the arena's), its three nodes made
        /// one after another at io_room (WORD_COLUMN_BYTES of the arena), in_null the arena's
        /// null node: the nodes, checks and count of the name's reference and the column without
        /// an alias, each node's room already there. io_arena and io_checker as for
        /// MakeWordReferenceAt.
        [[gnu::always_inline]] inline PSParseNode* WordColumnAt(PSNodeArena& io_arena, PSLimitChecker& io_checker, char*& io_room, std::string_view in_word, bool in_isUnlisted, PSParseNode* in_null)
        {
            PSNonTerminalParseNode* const reference = MakeWordReferenceAt(io_arena, io_checker, io_room, in_word, in_isUnlisted, in_null);
            // Made before the reference is tested, so io_room has moved on by all three nodes
            // whatever the outcome.
            PSNonTerminalParseNode* const column = io_arena.MakeAt<PSNonTerminalParseNode>(io_room, PS_NT_DERIVED_COLUMN);
            // The reference may still be null in this array. The test below looks at it first, and
            // the short circuit keeps a null child from being assigned.
            PSParseNode* const children[] = {reference, in_null};
            // A node just made takes two children into its own room.
            if ((nullptr == reference) || !column->TryAssign(children, 2))
            {
                return Fail(APPEND_FAILURE);
            }
            // Counted only when the column is complete, so a failed one does not use up the limit.
            io_checker.CountSelectColumn();
            return column;
        }

        /// A select-list column of a value without an alias (the arena's null node in its
        /// place), counted as one: what BuildWithNulls makes of the two, without the loop.
        [[gnu::always_inline]] inline PSParseNode* DerivedColumnWithoutAlias(PSBuilder* in_builder, PSParseNode* in_value)
        {
            // in_value must not be null here; PSGDerivedColumn tests it before coming this way.
            PSNodeArena& arena = in_builder->GetArena();
            char* room = nullptr;
            try
            {
                room = static_cast<char*>(arena.AllocateBytes(PSNodeArena::NodeBytes<PSNonTerminalParseNode>()));
            }
            catch (const std::bad_alloc&)
            {
                return Fail("Parent was NULL");
            }
            // If this fails, the room taken above simply stays with the arena, because no node has
            // been made in it yet.
            PSParseNode* const null = in_builder->BuildNullNode();
            if (nullptr == null)
            {
                return Fail("Node was NULL");
            }
            PSParseNode* const children[] = {in_value, null};
            // The node is constructed together with its two children, so no separate append can
            // fail after this.
            PSParseNode* const column = PSNonTerminalParseNode::MakeAt(arena, room, PS_NT_DERIVED_COLUMN, children, 2);
            in_builder->GetLimitChecker().CountSelectColumn();
            return column;
        }
    }

    // The node for a part that was not written. If making it fails, the null pointer goes on to
    // the caller, whose PSGBuild or PSGAppend refuses it.
    PSParseNode* PSGNull(PSBuilder* in_builder)
    {
        return in_builder->BuildNullNode();
    }

    // in_ntType is the kind of the construct that the flag marks, not the flag's own: a star is
    // made with PS_NT_COLUMN_NAME and PS_FLAG_STAR because it stands where a column name would.
    PSParseNode* PSGFlag(PSBuilder* in_builder, std::int32_t in_ntType, std::int32_t in_flag)
    {
        return in_builder->BuildFlagNode(in_ntType, in_flag);
    }

    // Adds children in place and returns io_parent, so that calls can be nested. A null parent or
    // child is taken as the failure of an earlier action and is passed on as null.
    PSParseNode* PSGAppend(PSBuilder* in_builder, PSParseNode* io_parent, std::initializer_list<PSParseNode*> in_children)
    {
        if (nullptr == io_parent)
        {
            return Fail("Parent was NULL");
        }
        // All children are tested before the first is attached, so a null among them leaves the
        // parent unchanged.
        for (PSParseNode* child : in_children)
        {
            if (nullptr == child)
            {
                return Fail("Node was NULL");
            }
        }
        // Interior nodes are appended to through the arena without exceptions; other nodes that
        // take children go through the virtual AddChild below.
        if (io_parent->IsInterior())
        {
            auto* const parent = static_cast<PSNonTerminalParseNode*>(io_parent);
            // One more item of a list, what nearly every append is: into the room it has.
            if ((1 == in_children.size()) && (0 != parent->GetChildCount()))
            {
                // A node that already has children cannot be assigned to in one step, so a single
                // further item skips that attempt. An empty node and longer lists go through
                // AppendAll.
                return parent->TryAppend(*in_children.begin(), in_builder->GetArena()) ? parent : Fail(APPEND_FAILURE);
            }
            return AppendAll(in_builder, parent, in_children);
        }
        // AddChild signals a lack of memory by throwing and the Try calls by returning false; both
        // end in the same trace text and null.
        try
        {
            for (PSParseNode* child : in_children)
            {
                io_parent->AddChild(child);
            }
        }
        catch (const std::bad_alloc&)
        {
            return Fail(APPEND_FAILURE);
        }
        return io_parent;
    }

    // The strict way to build a node: each child must be there, and an omitted part must come as a
    // null node. Arguments are often calls themselves, so this is also where a nested failure is
    // caught and passed up.
    PSParseNode* PSGBuild(PSBuilder* in_builder, std::int32_t in_ntType, std::initializer_list<PSParseNode*> in_children)
    {
        // Tested before the parent is made, so a failed child leaves no empty parent behind.
        for (PSParseNode* child : in_children)
        {
            if (nullptr == child)
            {
                return Fail("Node was NULL");
            }
        }
        PSNonTerminalParseNode* parent = in_builder->BuildNonTerminalNode(in_ntType);
        if (nullptr == parent)
        {
            return Fail("Parent was NULL");
        }
        return AppendAll(in_builder, parent, in_children);
    }

    // The lenient way to build a node: a null pointer means an omitted part and becomes the null
    // node. A required child that is null would be taken for an omitted one too, so actions such
    // as PSGTableReference and PSGColumnReference test theirs before the call.
    PSParseNode* PSGBuildOpt(PSBuilder* in_builder, std::int32_t in_ntType, std::initializer_list<PSParseNode*> in_children)
    {
        // The copy below goes into an array of fixed size. A node with more children than
        // MOST_BUILT_CHILDREN needs that constant raised first.
        KELVO_ASSERT(in_children.size() <= MOST_BUILT_CHILDREN);
        PSParseNode* present[MOST_BUILT_CHILDREN];
        // The copy is needed because the elements of an initializer_list are const and
        // BuildWithNulls writes the null node into the gaps.
        std::copy(in_children.begin(), in_children.end(), present);
        return BuildWithNulls(in_builder, in_ntType, present, in_children.size());
    }

    PSParseNode* PSGPassFailed()
    {
        return Fail("Value to assign was NULL");
    }

    // A null statement fails before SetRootNode, so the builder keeps the root it had. The
    // statement is returned as the rule's value.
    PSParseNode* PSGSetRoot(PSBuilder* in_builder, PSParseNode* in_statement)
    {
        if (nullptr == in_statement)
        {
            return Fail("Value to assign was NULL");
        }
        in_builder->SetRootNode(in_statement);
        return in_statement;
    }

    // A null text is how a failed text step, such as PSGStrcatWithSpace, shows up here, and it
    // ends as a null node pointer.
    PSParseNode* PSGIdentifier(PSBuilder* in_builder, const char* in_text, bool in_isQuoted)
    {
        return (nullptr == in_text) ? Fail("Node was NULL") : in_builder->BuildIdentifierNode(in_text, in_isQuoted);
    }

    PSParseNode* PSGLiteral(PSBuilder* in_builder, const char* in_text, std::int32_t in_literalType)
    {
        return (nullptr == in_text) ? Fail("Node was NULL") : in_builder->BuildLiteralNode(in_text, in_literalType);
    }

    // This is the value NULL as written in SQL. It is a literal node and so passes the IsNull
    // tests as something present, unlike the node from PSGNull.
    PSParseNode* PSGNullLiteral(PSBuilder* in_builder)
    {
        return in_builder->BuildLiteralNode("NULL", PS_LITERAL_NULL);
    }

    PSParseNode* PSGParameter(PSBuilder* in_builder)
    {
        return in_builder->BuildParameterNode();
    }

    // Makes FUNC(name, parameters). in_params must be a node, since PSGBuild refuses a null
    // pointer; it refuses a name node that could not be made in the same way.
    PSParseNode* PSGFunction(PSBuilder* in_builder, const char* in_name, PSParseNode* in_params)
    {
        if (nullptr == in_name)
        {
            return Fail("Node was NULL");
        }
        return PSGBuild(in_builder, PS_NT_FUNC, {in_builder->BuildScalarOrAggrFnNode(in_name), in_params});
    }

    namespace
    {
        /// An operator read as the call of a function of its two operands.
        PSParseNode* OperatorCall(PSBuilder* in_builder, const char* in_name, PSParseNode* in_left, PSParseNode* in_right)
        {
            // 7 % 3 becomes SCALAR_OR_AGGR_FN(FUNC(MOD, PARAMETER_LIST(7, 3))). The left operand
            // must come first, because the order of the list is the order of the arguments. Each
            // step is tested, so a failure is not traced again by the steps after it.
            PSParseNode* const operands = PSGBuild(in_builder, PS_NT_PARAMETER_LIST, {in_left, in_right});
            PSParseNode* const call = (nullptr == operands) ? nullptr : PSGFunction(in_builder, in_name, operands);
            return (nullptr == call) ? nullptr : PSGBuild(in_builder, PS_NT_SCALAR_OR_AGGR_FN, {call});
        }
    }

    // The tree keeps only the call to MOD; nothing in it tells that an operator was written.
    PSParseNode* PSGRemainder(PSBuilder* in_builder, PSParseNode* in_dividend, PSParseNode* in_divisor)
    {
        return OperatorCall(in_builder, "MOD", in_dividend, in_divisor);
    }

    // As for the remainder, with DIV as the function: 7 and 2 become the arguments of DIV(7, 2).
    PSParseNode* PSGIntegralQuotient(PSBuilder* in_builder, PSParseNode* in_dividend, PSParseNode* in_divisor)
    {
        return OperatorCall(in_builder, "DIV", in_dividend, in_divisor);
    }

    // Marks the function's name as written in an escape and wraps the call. A null in_function
    // skips the marking and is refused by PSGBuild at the end.
    PSParseNode* PSGEscapedFunction(PSBuilder* in_builder, PSParseNode* in_function)
    {
        if ((nullptr != in_function) && in_function->IsInterior() && (0 != in_function->GetChildCount()))
        {
            PSParseNode* const name = in_function->GetChild(0);
            // The name is child 0, where PSGFunction puts it. The cast is valid only for this data
            // type; a call whose first child is something else is wrapped without the mark.
            if ((nullptr != name) && (PS_DT_SCALARORAGGRFN == name->GetDataType()))
            {
                static_cast<PSScalarOrAggrFnParseNode*>(name)->SetEscaped();
            }
        }
        return PSGBuild(in_builder, PS_NT_SCALAR_OR_AGGR_FN, {in_function});
    }

    // Makes CUSTOM_AGGR(name, quantifier, list), the single argument in a parameter list of its
    // own. An unwritten quantifier has to come as a null node.
    PSParseNode* PSGCustomAggregate(PSBuilder* in_builder, const char* in_name, PSParseNode* in_quantifier, PSParseNode* in_argument)
    {
        if (nullptr == in_name)
        {
            return Fail("Node was NULL");
        }
        // A null argument makes this list null, and the PSGBuild below then refuses it, so one
        // test covers both.
        PSParseNode* list = PSGBuild(in_builder, PS_NT_PARAMETER_LIST, {in_argument});
        return PSGBuild(in_builder, PS_NT_CUSTOM_AGGR, {in_builder->BuildScalarOrAggrFnNode(in_name), in_quantifier, list});
    }

    // Builds calls whose first argument is a keyword: EXTRACT(YEAR FROM d) can be held as the list
    // (YEAR, d). The keyword becomes a literal of type PS_LITERAL_KEYWORD, which sets it apart
    // from a column name.
    PSParseNode* PSGKeywordFunction(PSBuilder* in_builder, const char* in_name, const char* in_keyword, PSParseNode* in_first, PSParseNode* in_second)
    {
        PSParseNode* keyword = PSGLiteral(in_builder, in_keyword, PS_LITERAL_KEYWORD);
        PSParseNode* list = PSGBuild(in_builder, PS_NT_PARAMETER_LIST, {keyword, in_first});
        // A null in_second means that the function has two arguments. The append changes the list
        // in place, so the list pointer stays the right one to use below.
        if ((nullptr != in_second) && (nullptr == PSGAppend(in_builder, list, {in_second})))
        {
            return nullptr;
        }
        // Without a function name the bare list is the result.
        return (nullptr == in_name) ? list : PSGFunction(in_builder, in_name, list);
    }

    // Builds a cast's parameter list in the order value, data type arguments, format. The type's
    // arguments come from the builder, so how many there are depends on in_dataType.
    PSParseNode* PSGCastParams(PSBuilder* in_builder, PSParseNode* in_value, PSParseNode* in_dataType, PSParseNode* in_format)
    {
        PSParseNode* list = PSGBuild(in_builder, PS_NT_PARAMETER_LIST, {in_value});
        if ((nullptr == list) || (nullptr == in_dataType))
        {
            return Fail("Node was NULL");
        }
        try
        {
            // Appends to the list in place and may throw, which must not leave this function: the
            // actions report failure by null.
            in_builder->AppendDataTypeArguments(list, in_dataType);
        }
        catch (const std::bad_alloc&)
        {
            return Fail("PSParseNode::AddChild threw std::bad_alloc");
        }
        // A format counts as omitted in either form, null pointer or null node.
        if ((nullptr != in_format) && !IsNull(in_format))
        {
            return PSGAppend(in_builder, list, {in_format});
        }
        return list;
    }

    // Merges the clauses that follow a query into it: SELECT ... ORDER BY a LIMIT 5 becomes
    // SORTED_SELECT_STATEMENT(SELECT, ORDER BY) with SELECT_LIMIT(5, null node) inside the SELECT.
    // Unwritten clauses must come as null nodes, since a null pointer is a failure.
    PSParseNode* PSGMergeSortedQueryLimit(PSBuilder* in_builder, PSParseNode* in_query, PSParseNode* in_orderBy, PSParseNode* in_limit, PSLTYPE* io_location)
    {
        if ((nullptr == in_query) || (nullptr == in_orderBy) || (nullptr == in_limit))
        {
            return Fail("Node was NULL");
        }
        // The limit has to be merged before the sorting. Once the SELECT is wrapped in a sorted
        // statement, the kind test below would no longer find it.
        if (!IsNull(in_limit))
        {
            // Under a WITH clause the query proper is child 1.
            PSParseNode* select = IsKind(in_query, PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE) ? in_query->GetChild(1) : in_query;
            // Only a plain SELECT has a position for the limit, so a LIMIT after any other kind of
            // query is a syntax error.
            if (!IsKind(select, PS_NT_SELECT_STATEMENT))
            {
                return PSGReportError(in_builder, io_location, "SyntaxError", Utf8Length(in_limit->GetChild(0)) + 6);
            }
            if (!MoveLimitIntoSelect(in_builder, select, in_limit, io_location))
            {
                return nullptr;
            }
        }
        else
        {
            Drop(in_builder, in_limit);
        }
        if (IsNull(in_orderBy))
        {
            Drop(in_builder, in_orderBy);
            return in_query;
        }
        // Without a WITH clause the sorted statement is itself the result and takes the query's
        // place.
        if (!IsKind(in_query, PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE))
        {
            return PSGBuild(in_builder, PS_NT_SORTED_SELECT_STATEMENT, {in_query, in_orderBy});
        }
        // With a WITH clause only the query inside is wrapped: child 1 moves under the sorted
        // statement, which then takes position 1. The WITH node stays on top and is returned.
        PSParseNode* sorted = PSGBuild(in_builder, PS_NT_SORTED_SELECT_STATEMENT, {in_query->GetChild(1), in_orderBy});
        if (nullptr == sorted)
        {
            return nullptr;
        }
        in_query->SetChild(1, sorted);
        return in_query;
    }

    // Merges a LIMIT into a single table expression, with no ORDER BY or WITH clause to look
    // through. The node of PSGExplicitTable is a SELECT too and can take the limit.
    PSParseNode* PSGMergeSimpleTableLimit(PSBuilder* in_builder, PSParseNode* in_table, PSParseNode* in_limit, PSLTYPE* io_location)
    {
        if ((nullptr == in_table) || (nullptr == in_limit))
        {
            return Fail("Node was NULL");
        }
        if (IsNull(in_limit))
        {
            Drop(in_builder, in_limit);
            return in_table;
        }
        if (!IsKind(in_table, PS_NT_SELECT_STATEMENT))
        {
            return PSGReportError(in_builder, io_location, "SyntaxError", 0);
        }
        return MoveLimitIntoSelect(in_builder, in_table, in_limit, io_location) ? in_table : nullptr;
    }

    // Gives the outermost sorted query its own kind, PS_NT_TOP_LEVEL_SELECT_STATEMENT, with the
    // same two children. A query without sorting comes back as it was, and sorted statements
    // deeper in the tree are not touched.
    PSParseNode* PSGTopLevelRewrite(PSBuilder* in_builder, PSParseNode* in_query)
    {
        if (nullptr == in_query)
        {
            return Fail("Node was NULL");
        }
        const bool isWith = IsKind(in_query, PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE);
        PSParseNode* sorted = isWith ? in_query->GetChild(1) : in_query;
        if (!IsKind(sorted, PS_NT_SORTED_SELECT_STATEMENT))
        {
            return in_query;
        }
        PSParseNode* top =
            PSGBuild(in_builder, PS_NT_TOP_LEVEL_SELECT_STATEMENT, {sorted->GetChild(0), sorted->GetChild(1)});
        if (nullptr == top)
        {
            return nullptr;
        }
        if (isWith)
        {
            // The WITH node keeps its place as the root of the query; only the statement inside it
            // is exchanged.
            in_query->SetChild(1, top);
        }
        // Dropped last, after its children have been given to the new node and its position under
        // WITH has been filled.
        Drop(in_builder, sorted);
        return isWith ? in_query : top;
    }

    // A null in_skip means that no skip was written, and the node's kind records it: a count of 5
    // gives LIMIT(5), and with a skip of 10 it is LIMIT_SKIP(5, 10). MakeSelectLimit later chooses
    // by that kind.
    PSParseNode* PSGLimit(PSBuilder* in_builder, PSParseNode* in_count, PSParseNode* in_skip, PSLTYPE* io_location)
    {
        PSParseNode* limit = (nullptr == in_skip) ? PSGBuild(in_builder, PS_NT_LIMIT, {in_count})
                                                  : PSGBuild(in_builder, PS_NT_LIMIT_SKIP, {in_count, in_skip});
        if ((nullptr == limit) || !CheckLimitValues(in_builder, limit, io_location))
        {
            return nullptr;
        }
        return limit;
    }

    // Builds the limit written inside the SELECT itself. MoveLimitIntoSelect finds it at position
    // 1 and refuses a second one.
    PSParseNode* PSGSelectLimit(PSBuilder* in_builder, PSParseNode* in_count, PSLTYPE* io_location)
    {
        PSParseNode* limit = PSGBuild(in_builder, PS_NT_SELECT_LIMIT, {in_count});
        if ((nullptr == limit) || !CheckLimitValues(in_builder, limit, io_location))
        {
            return nullptr;
        }
        // The null node takes the skip's position, which gives the same two-child shape as
        // MakeSelectLimit makes.
        return PSGAppend(in_builder, limit, {PSGNull(in_builder)});
    }

    // Each sort key is counted before its node is built, so a key whose node fails has been
    // counted as well.
    PSParseNode* PSGSortSpecification(PSBuilder* in_builder, PSParseNode* in_key, PSParseNode* in_ordering)
    {
        in_builder->GetLimitChecker().CountOrderByColumn();
        return PSGBuild(in_builder, PS_NT_SORT_SPECIFICATION, {in_key, in_ordering});
    }

    // Reads TABLE t as SELECT * FROM t. It counts one table and one select column, the same as
    // PSGTableReference and PSGStar would count for the written-out form.
    PSParseNode* PSGExplicitTable(PSBuilder* in_builder, PSParseNode* in_tableName)
    {
        in_builder->GetLimitChecker().CountTableInSelect();
        in_builder->GetLimitChecker().CountSelectColumn();
        PSParseNode* star = PSGBuildOpt(
            in_builder, PS_NT_COLUMN_REFERENCE, {nullptr, nullptr, nullptr, PSGFlag(in_builder, PS_NT_COLUMN_NAME, PS_FLAG_STAR)});
        PSParseNode* list = PSGBuild(in_builder, PS_NT_SELECT_LIST, {star});
        PSParseNode* reference = PSGBuildOpt(in_builder, PS_NT_TABLE_REFERENCE, {in_tableName, nullptr, nullptr});
        PSParseNode* from = PSGBuild(in_builder, PS_NT_TABLE_REFERENCE_LIST, {reference});
        // The table name needs its own test: PSGBuildOpt above has already turned a null pointer
        // into a null node, so neither list would show the failure.
        if ((nullptr == list) || (nullptr == from) || (nullptr == in_tableName))
        {
            return Fail("Node was NULL");
        }
        // Seven positions, of which the limit is 1, the select list 2 and the table list 3; the
        // others stay empty. The LIMIT merge depends on position 1.
        return PSGBuildOpt(in_builder, PS_NT_SELECT_STATEMENT, {nullptr, nullptr, list, from, nullptr, nullptr, nullptr});
    }

    // An alias that was not written comes as a null pointer and takes the shorter path. Both paths
    // count the column, and only after its node exists.
    PSParseNode* PSGDerivedColumn(PSBuilder* in_builder, PSParseNode* in_value, PSParseNode* in_alias)
    {
        if (nullptr == in_value)
        {
            return Fail("Node was NULL");
        }
        if (nullptr == in_alias)
        {
            return DerivedColumnWithoutAlias(in_builder, in_value);
        }
        PSParseNode* children[] = {in_value, in_alias};
        PSParseNode* column = BuildWithNulls(in_builder, PS_NT_DERIVED_COLUMN, children, 2);
        if (nullptr == column)
        {
            return nullptr;
        }
        in_builder->GetLimitChecker().CountSelectColumn();
        return column;
    }

    // A star counts as one select column, however many columns the table has. Its qualifiers get
    // the length checks alone, without the keyword check of CheckTableQualifiers.
    PSParseNode* PSGStar(PSBuilder* in_builder, PSParseNode* in_catalog, PSParseNode* in_schema, PSParseNode* in_table)
    {
        PSLimitChecker& checker = in_builder->GetLimitChecker();
        checker.CountSelectColumn();
        CheckIfPresent(in_catalog, [&checker](const PSNameText& in_name) { checker.CheckCatalogNameLength(in_name); });
        CheckIfPresent(in_schema, [&checker](const PSNameText& in_name) { checker.CheckSchemaNameLength(in_name); });
        CheckIfPresent(in_table, [&checker](const PSNameText& in_name) { checker.CheckTableNameLength(in_name); });
        // The flag stands in the column's position, so a qualified star has the same four-child
        // shape as t.col.
        return PSGBuildOpt(
            in_builder, PS_NT_COLUMN_REFERENCE,
            {in_catalog, in_schema, in_table, PSGFlag(in_builder, PS_NT_COLUMN_NAME, PS_FLAG_STAR)});
    }

    // Only a named table counts towards the table limit; for other sources the caller passes
    // false. The correlation name and the column list may be null pointers.
    PSParseNode* PSGTableReference(PSBuilder* in_builder, PSParseNode* in_table, PSParseNode* in_correlation, PSParseNode* in_columns, bool in_isNamedTable)
    {
        if (in_isNamedTable)
        {
            in_builder->GetLimitChecker().CountTableInSelect();
        }
        if (nullptr == in_table)
        {
            return Fail("Node was NULL");
        }
        return PSGBuildOpt(in_builder, PS_NT_TABLE_REFERENCE, {in_table, in_correlation, in_columns});
    }

    // A null list marks the first item, which starts the list, and later ones are appended to it.
    // For GROUP BY a, b the counter goes up twice and one list holds both.
    PSParseNode* PSGGroupByItem(PSBuilder* in_builder, PSParseNode* io_list, PSParseNode* in_item)
    {
        in_builder->GetLimitChecker().CountGroupByColumn();
        if (nullptr == io_list)
        {
            return PSGBuild(in_builder, PS_NT_GROUPBY_EXPRESSION_LIST, {in_item});
        }
        return PSGAppend(in_builder, io_list, {in_item});
    }

    // Each entry of the IN list must hold as many values as there are FOR columns: FOR (a, b) IN
    // ((1, 2), (3, 4)) has 2 and 2, whereas an entry (1) is refused.
    PSParseNode* PSGPivot(PSBuilder* in_builder, PSParseNode* in_aggregates, PSParseNode* in_forList, PSParseNode* in_columns, PSParseNode* in_correlation, PSParseNode* in_names, PSLTYPE* io_location)
    {
        if ((nullptr == in_aggregates) || (nullptr == in_forList) || (nullptr == in_columns) || (nullptr == in_correlation) ||
            (nullptr == in_names))
        {
            return Fail("Node was NULL");
        }
        const std::uint32_t count = in_forList->GetChildCount();
        for (std::uint32_t i = 0; i < in_columns->GetChildCount(); ++i)
        {
            // Child 0 of an entry is its list of values; the comparison is with that list's
            // length, not with the entry's own child count.
            if (in_columns->GetChild(i)->GetChild(0)->GetChildCount() != count)
            {
                return PSGReportError(in_builder, io_location, "PivotColumnValuesNumberMismatch", 0);
            }
        }
        return PSGBuild(in_builder, PS_NT_PIVOT_CLAUSE, {in_aggregates, in_forList, in_columns, in_correlation, in_names});
    }

    // A bare word in the IN list has been read as a column reference. Here it is reduced to the
    // name alone, and anything that is not a column reference passes through.
    PSParseNode* PSGPivotValue(PSBuilder* in_builder, PSParseNode* in_value, PSLTYPE* io_location)
    {
        if (!IsKind(in_value, PS_NT_COLUMN_REFERENCE))
        {
            return PSGPass(in_value);
        }
        if (IsNull(in_value->GetChild(0)) && IsNull(in_value->GetChild(1)) && IsNull(in_value->GetChild(2)))
        {
            return in_value->GetChild(3);
        }
        // A qualified name cannot be a pivot value. For t.a the location goes back by 3 bytes, the
        // length of the reference as written.
        return PSGReportError(in_builder, io_location, "SyntaxError", ReferenceLength(in_value));
    }

    // Checks that the parts of an UNPIVOT fit together: with measures (m1, m2), each group must
    // list two columns, and where a group has values of its own, one for each unpivot column.
    PSParseNode* PSGUnpivot(PSBuilder* in_builder, PSParseNode* in_nulls, PSParseNode* in_measures, PSParseNode* in_unpivotColumns, PSParseNode* in_groups, PSParseNode* in_correlation, PSLTYPE* io_location)
    {
        if ((nullptr == in_nulls) || (nullptr == in_measures) || (nullptr == in_unpivotColumns) || (nullptr == in_groups) ||
            (nullptr == in_correlation))
        {
            return Fail("Node was NULL");
        }
        for (std::uint32_t i = 0; i < in_groups->GetChildCount(); ++i)
        {
            if (in_groups->GetChild(i)->GetChild(0)->GetChildCount() != in_measures->GetChildCount())
            {
                return PSGReportError(in_builder, io_location, "MeasureColumnNumberMismatch", 0);
            }
        }
        // A separate loop, so that a wrong measure count in any group is reported before a wrong
        // value count in an earlier one.
        for (std::uint32_t i = 0; i < in_groups->GetChildCount(); ++i)
        {
            const PSParseNode* group = in_groups->GetChild(i);
            // A group with one child was written without values and has nothing to compare. The
            // count test must come first, because GetChild(1) needs a second child.
            if ((group->GetChildCount() > 1) && (group->GetChild(1)->GetChildCount() != in_unpivotColumns->GetChildCount()))
            {
                return PSGReportError(in_builder, io_location, "UnpivotColumnNumberMismatch", 0);
            }
        }
        return PSGBuild(in_builder, PS_NT_UNPIVOT_CLAUSE, {in_nulls, in_measures, in_unpivotColumns, in_groups, in_correlation});
    }

    // x BETWEEN 1 AND 10 becomes BETWEEN(x, flag, AND(1, 10)); in_flag carries the plain or the
    // negated form. A null bound makes the inner PSGBuild fail, and the outer one passes that on.
    PSParseNode* PSGBetween(PSBuilder* in_builder, PSParseNode* in_tested, std::int32_t in_flag, PSParseNode* in_low, PSParseNode* in_high)
    {
        return PSGBuild(
            in_builder, PS_NT_BETWEEN,
            {in_tested, PSGFlag(in_builder, PS_NT_IS_OR_IS_NOT, in_flag), PSGBuild(in_builder, PS_NT_AND, {in_low, in_high})});
    }

    // The comparison node arrives without its operands. The row and the subquery are appended to
    // it in this order, and the quantifier goes beside the comparison, not inside it.
    PSParseNode* PSGQuantifiedComparison(PSBuilder* in_builder, PSParseNode* in_row, PSParseNode* io_operator, PSParseNode* in_quantifier, PSParseNode* in_subQuery)
    {
        return PSGBuild(in_builder, PS_NT_QUANTIFIED_COMPARISON_PREDICATE, {PSGAppend(in_builder, io_operator, {in_row, in_subQuery}), in_quantifier});
    }

    // The last argument completes the list in place, and that list becomes the only child:
    // COALESCE(a, b, c) has one child with three children of its own.
    PSParseNode* PSGCoalesce(PSBuilder* in_builder, PSParseNode* io_list, PSParseNode* in_last)
    {
        return PSGBuild(in_builder, PS_NT_COALESCE, {PSGAppend(in_builder, io_list, {in_last})});
    }

    // in_fractional is the one part that is not tested here; it goes to the builder as it came,
    // null pointer included.
    PSParseNode* PSGIntervalLiteral(PSBuilder* in_builder, std::int32_t in_literalType, PSParseNode* in_sign, PSParseNode* in_string, PSParseNode* in_leading, PSParseNode* in_fractional)
    {
        if ((nullptr == in_sign) || (nullptr == in_string) || (nullptr == in_leading))
        {
            return Fail("Node was NULL");
        }
        return in_builder->BuildIntervalLiteralNode(in_literalType, in_sign, in_string, in_leading, in_fractional);
    }

    // Seconds carry two precisions in one node, the leading one as child 0 and the fractional one
    // as child 1. They are taken apart here, so the node must have both positions.
    PSParseNode* PSGIntervalLiteralSeconds(PSBuilder* in_builder, PSParseNode* in_sign, PSParseNode* in_string, PSParseNode* in_precisions)
    {
        if (nullptr == in_precisions)
        {
            return Fail("Node was NULL");
        }
        return PSGIntervalLiteral(
            in_builder, PS_LITERAL_INTERVAL_SECOND, in_sign, in_string, in_precisions->GetChild(0), in_precisions->GetChild(1));
    }

    PSParseNode* PSGIntervalType(PSBuilder* in_builder, std::int32_t in_intervalType, PSParseNode* in_leading, PSParseNode* in_fractional)
    {
        if (nullptr == in_leading)
        {
            return Fail("Node was NULL");
        }
        // The null node goes in as a further child at the end. PSGAppend also catches a type node
        // that the builder could not make.
        return PSGAppend(in_builder, 
            in_builder->BuildIntervalDataTypeNode(in_intervalType, in_leading, in_fractional), {PSGNull(in_builder)});
    }

    PSParseNode* PSGIntervalTypeSeconds(PSBuilder* in_builder, PSParseNode* in_precisions)
    {
        if (nullptr == in_precisions)
        {
            return Fail("Node was NULL");
        }
        return PSGIntervalType(in_builder, PS_INTERVAL_SECOND, in_precisions->GetChild(0), in_precisions->GetChild(1));
    }

    // The attributes are child 1, where PSGPassingDefinition looks for them. A type without
    // attributes needs a null node there.
    PSParseNode* PSGDataType(PSBuilder* in_builder, const char* in_name, bool in_isQuoted, PSParseNode* in_attributes)
    {
        return PSGBuild(in_builder, PS_NT_DATA_TYPE, {PSGIdentifier(in_builder, in_name, in_isQuoted), in_attributes});
    }

    // Joins two words of a name with one space, in a buffer from the builder. For "DOUBLE" and
    // "PRECISION" the space lands at index 6 and the second word starts at 7.
    char* PSGStrcatWithSpace(const char* in_first, const char* in_second, PSBuilder* in_builder)
    {
        if ((nullptr == in_first) || (nullptr == in_second))
        {
            return nullptr;
        }
        const std::size_t first = std::strlen(in_first);
        const std::size_t second = std::strlen(in_second);
        char* joined = in_builder->AllocateUTF8Buffer(first + second + 2);
        if (nullptr == joined)
        {
            return nullptr;
        }
        std::memcpy(joined, in_first, first);
        joined[first] = ' ';
        std::memcpy(joined + first + 1, in_second, second);
        return joined;
    }

    // True only if all four words match, each without regard to case. A missing word arrives as
    // null and makes the result false.
    bool PSGVendorPrefix(const char* in_vendor, const char* in_microsoft, const char* in_product, const char* in_odbc)
    {
        return EqualsIgnoringCase(in_vendor, "Vendor") && EqualsIgnoringCase(in_microsoft, "MicroSoft") &&
               EqualsIgnoringCase(in_product, "Product") && EqualsIgnoringCase(in_odbc, "ODBC");
    }

    // Turns an escape such as {ts '...'} into a node whose kind and literal type both follow from
    // the keyword.
    PSParseNode* PSGDateTimeEscape(PSBuilder* in_builder, const char* in_keyword, const char* in_literal, PSLTYPE* io_location)
    {
        struct Form
        {
            const char* m_keyword;
            std::int32_t m_ntType;
            std::int32_t m_literalType;
        };
        static constexpr Form FORMS[] = {
            {"d", PS_NT_DATE_LITERAL_STR, PS_LITERAL_DATE},
            {"t", PS_NT_TIME_LITERAL, PS_LITERAL_TIME},
            {"ts", PS_NT_TIMESTAMP_LITERAL, PS_LITERAL_TIMESTAMP},
            {"guid", PS_NT_GUID_LITERAL, PS_LITERAL_GUID}};
        // Whole words are compared, so "ts" does not match the entry "t" before it and the order
        // of the table does not matter.
        for (const Form& form : FORMS)
        {
            if (EqualsIgnoringCase(in_keyword, form.m_keyword))
            {
                return PSGBuild(in_builder, form.m_ntType, {PSGLiteral(in_builder, in_literal, form.m_literalType)});
            }
        }
        // The length is taken only of a text that is there, because strlen must not be given a
        // null pointer.
        return PSGReportError(in_builder, io_location, "SyntaxError", (nullptr == in_literal) ? 0 : std::strlen(in_literal));
    }

    // A wrong keyword returns null without a trace or an error, so reporting it is left to the
    // caller.
    PSParseNode* PSGKeywordEscape(PSBuilder* in_builder, const char* in_keyword, const char* in_expected, std::int32_t in_ntType, PSParseNode* in_content)
    {
        if (!EqualsIgnoringCase(in_keyword, in_expected))
        {
            return nullptr;
        }
        // A negative kind means that the content needs no node around it and is passed on as it
        // is.
        return (in_ntType < 0) ? PSGPass(in_content) : PSGBuild(in_builder, in_ntType, {in_content});
    }

    // The catalog and schema may be null pointers, but the name may not. The parts are checked for
    // length only, with no keyword check.
    PSParseNode* PSGProcedureName(PSBuilder* in_builder, PSParseNode* in_catalog, PSParseNode* in_schema, PSParseNode* in_name)
    {
        PSLimitChecker& checker = in_builder->GetLimitChecker();
        CheckIfPresent(in_catalog, [&checker](const PSNameText& in_text) { checker.CheckCatalogNameLength(in_text); });
        CheckIfPresent(in_schema, [&checker](const PSNameText& in_text) { checker.CheckSchemaNameLength(in_text); });
        CheckIfPresent(in_name, [&checker](const PSNameText& in_text) { checker.CheckProcedureNameLength(in_text); });
        return PSGBuild(
            in_builder, PS_NT_PROCEDURE_NAME, {PSGBuildOpt(in_builder, PS_NT_SCHEMA_NAME, {in_catalog, in_schema}), in_name});
    }

    // Puts a placeholder where an argument was left out, so that the ones after it keep their
    // positions: in f(a, , b) the value b stays third. A null list means that the omitted argument
    // is the first.
    PSParseNode* PSGOmittedArgument(PSBuilder* in_builder, PSParseNode* io_list)
    {
        PSParseNode* omitted = in_builder->BuildDefaultParameterNode();
        if (nullptr == io_list)
        {
            return PSGBuild(in_builder, PS_NT_PARAMETER_LIST, {omitted});
        }
        return PSGAppend(in_builder, io_list, {omitted});
    }

    // Makes a string literal whose value is the text between the outer quotes. The node is built
    // from the quoted text first, and its value is replaced afterwards.
    PSParseNode* PSGNativeText(PSBuilder* in_builder, const char* in_literal)
    {
        PSParseNode* literal = PSGLiteral(in_builder, in_literal, PS_LITERAL_CHARSTR);
        // This also covers a null in_literal, from which the string below could not be made.
        if (nullptr == literal)
        {
            return nullptr;
        }
        // Exactly one quote goes at each end: quotes that belong to the text stay.
        std::string text(in_literal);
        // A text of a single quote has that quote at both its front and its back, so the size test
        // is needed before two characters are cut off. The text 'it''s' becomes it''s, the inner
        // pair unchanged.
        if ((text.size() >= 2) && ('\'' == text.front()) && ('\'' == text.back()))
        {
            text = text.substr(1, text.size() - 2);
        }
        try
        {
            literal->SetStringValue(Support::kelvo_wstring::CreateFromUTF8(text));
        }
        catch (const std::bad_alloc&)
        {
            return Fail("Node was NULL");
        }
        return literal;
    }

    // Refuses a data type that carries attributes; other kinds of type node pass without this
    // test. The children are stored as name, value, type, which is not the order of the
    // parameters.
    PSParseNode* PSGPassingDefinition(PSBuilder* in_builder, PSParseNode* in_value, PSParseNode* in_dataType, PSParseNode* in_name, PSLTYPE* io_location)
    {
        if (IsKind(in_dataType, PS_NT_DATA_TYPE) && (in_dataType->GetChildCount() > 1) && !IsNull(in_dataType->GetChild(1)))
        {
            return PSGReportError(in_builder, io_location, "SyntaxError", 0);
        }
        return PSGBuild(in_builder, PS_NT_PASSING_CLAUSE_DEFINITION, {in_name, in_value, in_dataType});
    }

    // The check skips a null name, so a failed name is left to PSGPass.
    PSParseNode* PSGPassingName(PSBuilder* in_builder, PSParseNode* in_name)
    {
        CheckQualifierKeyword(in_builder, in_name);
        return PSGPass(in_name);
    }

    // Makes TABLE_NAME(SCHEMA_NAME(catalog, schema), table). The schema node is there even when
    // neither qualifier was written, so the table is found at position 1 in each case.
    PSParseNode* PSGTableName(PSBuilder* in_builder, PSParseNode* in_catalog, PSParseNode* in_schema, PSParseNode* in_table)
    {
        CheckTableQualifiers(in_builder, in_catalog, in_schema, in_table);
        if (nullptr == in_table)
        {
            return Fail("Node was NULL");
        }
        return PSGBuild(
            in_builder, PS_NT_TABLE_NAME, {PSGBuildOpt(in_builder, PS_NT_SCHEMA_NAME, {in_catalog, in_schema}), in_table});
    }

    // Does in one call what PSGTableName and PSGTableReference do for a bare word:
    // TABLE_REFERENCE(TABLE_NAME(SCHEMA_NAME(null, null), word), null, null). A change to the
    // shape or the checks there has to be repeated here.
    PSParseNode* PSGWordTableReference(PSBuilder* in_builder, std::string_view in_word, bool in_isUnlisted)
    {
        PSNodeArena& arena = in_builder->GetArena();
        PSLimitChecker& checker = in_builder->GetLimitChecker();
        try
        {
            // The word is handed over without the CopyText step of PSGUnqualifiedColumnReference,
            // so its bytes must live as long as the tree.
            PSIdentifierParseNode* const name = arena.Make<PSIdentifierParseNode>(in_word, false);
            checker.CheckLexedTableName(name->GetLexedName(), in_isUnlisted);
            PSParseNode* const null = &arena.SharedNull();
            constexpr std::size_t NODE_BYTES = PSNodeArena::NodeBytes<PSNonTerminalParseNode>();
            // Room for three nodes of equal size, at offsets 0, 1 and 2 times NODE_BYTES. They are
            // made from the innermost outwards, because each one is given the one before as a
            // child.
            char* const room = static_cast<char*>(arena.AllocateBytes(3 * NODE_BYTES));
            // No catalog nor schema: the schema's node of two null nodes, as PSGTableName makes it.
            PSParseNode* const schemaChildren[] = {null, null};
            PSParseNode* const tableChildren[] = {PSNonTerminalParseNode::MakeAt(arena, room, PS_NT_SCHEMA_NAME, schemaChildren, 2), name};
            checker.CountTableInSelect();
            PSParseNode* const referenceChildren[] = {PSNonTerminalParseNode::MakeAt(arena, room + NODE_BYTES, PS_NT_TABLE_NAME, tableChildren, 2), null, null};
            return PSNonTerminalParseNode::MakeAt(arena, room + (2 * NODE_BYTES), PS_NT_TABLE_REFERENCE, referenceChildren, 3);
        }
        catch (const std::bad_alloc&)
        {
            return Fail("Node was NULL");
        }
    }

    // Checks the qualifiers only. The checks of the column's own name belong to PSGColumnName,
    // which runs on in_column separately.
    PSParseNode* PSGColumnReference(PSBuilder* in_builder, PSParseNode* in_catalog, PSParseNode* in_schema, PSParseNode* in_table, PSParseNode* in_column)
    {
        CheckTableQualifiers(in_builder, in_catalog, in_schema, in_table);
        if (nullptr == in_column)
        {
            return Fail("Node was NULL");
        }
        return PSGBuildOpt(in_builder, PS_NT_COLUMN_REFERENCE, {in_catalog, in_schema, in_table, in_column});
    }

    // Works on a name that is already a node and so does not look for TRUE and FALSE; the overload
    // that takes the text does.
    PSParseNode* PSGUnqualifiedColumnReference(PSBuilder* in_builder, PSParseNode* in_name)
    {
        if (nullptr == in_name)
        {
            // The name's own action has reported it.
            return nullptr;
        }
        PSParseNode* column = PSGColumnName(in_builder, in_name);
        if (nullptr == column)
        {
            return nullptr;
        }
        // No catalog, schema nor table: the most frequent action of a usual statement.
        PSParseNode* children[] = {nullptr, nullptr, nullptr, column};
        return BuildWithNulls(in_builder, PS_NT_COLUMN_REFERENCE, children, 4);
    }

    PSParseNode* PSGUnqualifiedColumnReference(PSBuilder* in_builder, const char* in_text, bool in_isQuoted)
    {
        if (nullptr == in_text)
        {
            return Fail("Node was NULL");
        }
        // A delimited "true" is an ordinary column name, so only an unquoted word can become the
        // BOOLEAN literal.
        if (!in_isQuoted)
        {
            if (const char* const truth = TruthWordOf(in_text))
            {
                return in_builder->BuildLiteralNode(truth, PS_LITERAL_BOOLEAN);
            }
        }
        PSNodeArena& arena = in_builder->GetArena();
        PSIdentifierParseNode* name = nullptr;
        try
        {
            // The name keeps its lexed bytes where the tree lives, as an identifier node does.
            const std::string_view text(in_text);
            // A text that already lies in the arena's newest block is used where it is; any other
            // text is copied into the arena first.
            name = arena.Make<PSIdentifierParseNode>(arena.IsInNewestBlock(in_text) ? text : arena.CopyText(text), in_isQuoted);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        return ReferenceOfName(in_builder, name);
    }

    // Tells a truth word from a column before any room is taken, so a BOOLEAN literal leaves no
    // unused bytes in the arena.
    PSParseNode* PSGWordColumnReference(PSBuilder* in_builder, std::string_view in_word, bool in_isUnlisted)
    {
        if (const char* const truth = TruthWordOf(in_word))
        {
            return in_builder->BuildLiteralNode(truth, PS_LITERAL_BOOLEAN);
        }
        PSParseNode* null = nullptr;
        char* room = RoomWithNull(in_builder, WORD_REFERENCE_BYTES, null);
        if (nullptr == room)
        {
            return Fail("Node was NULL");
        }
        PSParseNode* const reference = WordReferenceAt(in_builder, room, in_word, in_isUnlisted, null);
        return (nullptr == reference) ? Fail(APPEND_FAILURE) : reference;
    }

    // Unlike PSGWordColumnReference, this path makes no truth-word test: each word it is given
    // becomes a column reference.
    PSParseNode* PSGWordColumn(PSBuilder* in_builder, std::string_view in_word, bool in_isUnlisted)
    {
        PSParseNode* null = nullptr;
        char* room = RoomWithNull(in_builder, WORD_COLUMN_BYTES, null);
        return (nullptr == room) ? Fail("Node was NULL") : WordColumnAt(in_builder->GetArena(), in_builder->GetLimitChecker(), room, in_word, in_isUnlisted, null);
    }

    // Makes a run of bare-word columns, writing one node per word to out_columns, which needs
    // in_count places. After false, the columns before the failed word are made and counted, and
    // the places after it are not written.
    bool PSGWordColumns(PSBuilder* in_builder, const PSArenaWord* in_words, std::uint32_t in_count, PSParseNode** out_columns)
    {
        PSNodeArena& arena = in_builder->GetArena();
        PSParseNode* null = nullptr;
        try
        {
            null = &arena.SharedNull();
        }
        catch (const std::bad_alloc&)
        {
            Fail("Node was NULL");
            return false;
        }
        // One request covers the whole run, in_count times the bytes of a word's three nodes. If
        // the arena gives no such room, the loop falls back to a separate request for each word.
        char* room = arena.TakeRoomForNodes(std::size_t{in_count} * WORD_COLUMN_BYTES);
        PSLimitChecker& checker = in_builder->GetLimitChecker();
        for (std::uint32_t i = 0; i < in_count; ++i)
        {
            const std::string_view word(in_words[i].m_text, in_words[i].m_length);
            const bool isUnlisted = in_words[i].m_isUnlisted;
            // WordColumnAt moves room on to the next word's place, so the words have to be handled
            // in order and none may be skipped.
            out_columns[i] = (nullptr == room) ? PSGWordColumn(in_builder, word, isUnlisted) : WordColumnAt(arena, checker, room, word, isUnlisted, null);
            if (nullptr == out_columns[i])
            {
                return false;
            }
        }
        return true;
    }

    // Checks the name and returns the same node, so it can be wrapped around a rule's value. The
    // length is checked before the keyword on both paths.
    PSParseNode* PSGColumnName(PSBuilder* in_builder, PSParseNode* in_name)
    {
        if (nullptr == in_name)
        {
            return Fail("Node was NULL");
        }
        // The name is read once for both checks; a delimited name is never a keyword.
        PSLimitChecker& checker = in_builder->GetLimitChecker();
        if (PS_DT_IDENTIFIER == in_name->GetDataType())
        {
            // Nearly every column name: its kind is known once, without asking again.
            const auto& identifier = static_cast<const PSIdentifierParseNode&>(*in_name);
            const PSNameText name = NameOf(identifier);
            checker.CheckColumnNameLength(name);
            if (!identifier.IsQuoted())
            {
                checker.CheckKeywordViolation(name);
            }
            return in_name;
        }
        const PSNameText name = NameOf(*in_name);
        checker.CheckColumnNameLength(name);
        // The second path is for nodes of other types, which may also be the null node; that one
        // has no keyword to check.
        if (!IsNull(in_name) && !in_name->IsQuoted())
        {
            checker.CheckKeywordViolation(name);
        }
        return in_name;
    }

    PSParseNode* PSGLimitColumnName(PSBuilder* in_builder, const char* in_text)
    {
        // Needed before the next step, because a string_view cannot be made from a null pointer.
        if (nullptr == in_text)
        {
            return Fail("Node was NULL");
        }
        // The check reads the text itself, since no name node exists yet. The name is built as
        // undelimited, which is why the keyword check applies to it.
        in_builder->GetLimitChecker().CheckKeywordViolation(PSNameText(std::string_view(in_text)));
        return in_builder->BuildIdentifierNode(in_text, false);
    }

    // A correlation name gets the reserved-word check alone, with no length check, and a delimited
    // one not even that.
    PSParseNode* PSGCorrelationName(PSBuilder* in_builder, PSParseNode* in_name)
    {
        CheckQualifierKeyword(in_builder, in_name);
        return PSGPass(in_name);
    }

    // Reports an error in the SQL text and returns null, so that an action can report and fail in
    // one statement. in_key names the message, and io_location must not be null.
    PSParseNode* PSGReportError(PSBuilder* in_builder, PSLTYPE* io_location, const char* in_key, std::size_t in_backBytes)
    {
        // Moves the caller's own location back before pserror reads it, so the change stays after
        // the call. With last_column at 20 and a refused value of 3 bytes, the error is reported
        // at 17.
        io_location->last_column -= static_cast<int>(in_backBytes);
        pserror(io_location, in_builder, in_key);
        return nullptr;
    }
}
