/*
 * Tests how execution tree nodes are walked, logged, visited, opened and closed, and how relations
 * notify cache listeners. Small named relations form a three-level tree whose walk order, levels
 * and indentation are compared with fixed expectations, and a recording logger captures what the
 * log visitor writes. A walker loop has to read the level of the next node before fetching it,
 * since fetching moves the walker on. The last test runs walking, logging, evaluation and
 * destruction of a 1000-level tree on a small stack and gathers failures as text.
 */
#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ETreeTestSupport.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"
#include "SQLEngine/Executor/ETree/Boolean/ETNot.h"
#include "SQLEngine/Executor/ETree/ETCacheInvalidationListener.h"
#include "SQLEngine/Executor/ETree/ETNodeIterator.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/ETTreeLog.h"
#include "SQLEngine/Executor/ETree/ETTreeLogVisitor.h"
#include "SQLEngine/Executor/ETree/ETTreeWalker.h"
#include "Support/ILogger.h"
#include "SmallStack.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using ETTesting::VectorRelation;

        /// Keeps the DEBUG lines it is given, formatted.
        class RecordingLogger : public Support::ILogger
        {
        public:
            const Support::kelvo_string& GetLocale() override
            {
                return m_locale;
            }
            Support::LogLevel GetLogLevel() override
            {
                // Reports the trace level so that a caller that checks the level first still sends
                // its debug lines.
                return Support::LOG_TRACE;
            }
            void LogDebug(const char*, const char*, const char*, const char* in_format, ...) override
            {
                va_list args;
                va_start(args, in_format);
                char buffer[4096];
                // Output is cut at 4095 characters plus the terminator, so a longer line is
                // shortened and does not overrun the buffer. The deepest line logged here is
                // indented by 4 * 1000 = 4000 spaces, which leaves 95 characters for its text.
                std::vsnprintf(buffer, sizeof(buffer), in_format, args);
                va_end(args);
                m_lines.emplace_back(buffer);
            }
            // This and the other overrides below drop their message, so the line counts in the
            // tests cover debug output alone.
            void LogError(const char*, const char*, const char*, const char*, ...) override
            {
            }
            void LogError(const char*, const char*, const char*, const Support::ErrorException&) override
            {
            }
            void LogFatal(const char*, const char*, const char*, const char*, ...) override
            {
            }
            void LogFunctionEntrance(const char*, const char*, const char*) override
            {
            }
            void LogInfo(const char*, const char*, const char*, const char*, ...) override
            {
            }
            void LogTrace(const char*, const char*, const char*, const char*, ...) override
            {
            }
            void LogWarning(const char*, const char*, const char*, const char*, ...) override
            {
            }
            void SetLocale(const Support::kelvo_string&) override
            {
            }
            void SetLogLevel(Support::LogLevel) override
            {
            }

            Support::kelvo_string m_locale;
            std::vector<std::string> m_lines;
        };

        /// A relation whose log string is its name.
        class NamedRelation : public VectorRelation
        {
        public:
            // The relation has no rows, as only its place in the tree matters. The children are
            // raw pointers and have to outlive it.
            NamedRelation(const char* in_name, std::vector<ETNode*> in_children) :
                VectorRelation({}, std::move(in_children)),
                m_name(in_name)
            {
            }

            Support::kelvo_wstring GetLogString() const override
            {
                return Support::kelvo_wstring(m_name);
            }

            // Holds the pointer and not a copy of the text, so the name must outlive the node. The
            // tests pass string literals.
            const char* m_name;
        };

        class Listener : public ETCacheInvalidationListener
        {
        public:
            // Starts out not invalidated, so a set flag can only come from a notification.
            Listener() : ETCacheInvalidationListener(false)
            {
            }
        };

        std::string Narrow(const Support::kelvo_wstring& in_text)
        {
            return in_text.GetAsUTF8();
        }

        // Members are initialized in the order they are declared, so the nodes run from the leaves
        // up to the root and each child is constructed before its parent receives its address.
        // Destruction runs the other way, parent first. A new node belongs above the one that
        // lists it.
        struct ThreeLevelTree
        {
            NamedRelation grandchild1{"grandchild 1", {}};
            NamedRelation grandchild2{"grandchild 2", {}};
            NamedRelation child1{"child 1", {}};
            NamedRelation child2{"child 2", {&grandchild1, &grandchild2}};
            NamedRelation child3{"child 3", {}};
            NamedRelation root{"root", {&child1, &child2, &child3}};
        };

        TEST(ETTreeWalker, WalksPreOrderWithLevels)
        {
            ThreeLevelTree tree;
            std::vector<std::pair<std::string, std::size_t>> walked;
            // The loop header has no step because GetNext() in the body moves the walker on. A
            // body that did not call it would never end.
            for (ETTreeWalker walker(&tree.root); walker.HasMore();)
            {
                // Read before GetNext(), which would otherwise make this the level of the
                // following node.
                const std::size_t level = walker.GetNextLevel();
                walked.emplace_back(Narrow(walker.GetNext()->GetLogString()), level);
            }
            const std::vector<std::pair<std::string, std::size_t>> expected{
                {"root", 0}, {"child 1", 1}, {"child 2", 1}, {"grandchild 1", 2}, {"grandchild 2", 2}, {"child 3", 1}};
            EXPECT_EQ(expected, walked);

            // Each level adds four spaces, so a grandchild at level 2 gets eight. Lines are
            // separated by a newline, and none follows the last one.
            EXPECT_EQ(
                "root\n    child 1\n    child 2\n        grandchild 1\n        grandchild 2\n    child 3",
                Narrow(ETTreeLog::GetTreeLog(&tree.root)));
        }

        TEST(ETTreeWalker, LeafThenExhausted)
        {
            NamedRelation leaf("leaf", {});
            ETTreeWalker walker(&leaf);
            EXPECT_EQ(0U, walker.GetNextLevel());
            EXPECT_EQ(&leaf, walker.GetNext());
            EXPECT_FALSE(walker.HasMore());
            // Past the end both calls throw and neither returns null or a stale level, so callers
            // have to ask HasMore() first.
            EXPECT_THROW(walker.GetNext(), SEInvalidOperationException);
            EXPECT_THROW(walker.GetNextLevel(), SEInvalidOperationException);
            EXPECT_EQ("leaf", Narrow(ETTreeLog::GetTreeLog(&leaf)));

            EXPECT_THROW(ETTreeWalker(nullptr), SEInvalidArgumentException);
            EXPECT_THROW(ETNodeIterator(nullptr), SEInvalidArgumentException);
            // The iterator covers the children of its node and not the node itself. On a leaf it
            // is therefore exhausted at once, while the walker above still returned the leaf.
            ETNodeIterator children(&leaf);
            EXPECT_FALSE(children.HasMore());
            EXPECT_THROW(children.GetNext(), SEInvalidOperationException);
            EXPECT_THROW(ETTreeLog::GetTreeLog(nullptr), std::runtime_error);
        }

        TEST(ETTreeLogVisitor, IndentsFourSpacesPerLevelAndNamesTheNode)
        {
            RecordingLogger logger;
            NamedRelation node("eighteen-char-text", {});
            ETTreeLogVisitor visitor(&logger);
            visitor.SetLevel(3);
            visitor.DefaultVisit(node);
            ASSERT_EQ(1U, logger.m_lines.size());
            char address[64];
            // The text that %p produces depends on the platform, so the expected address is
            // formatted here and not written out as a constant.
            std::snprintf(address, sizeof(address), "%p", static_cast<void*>(&node));
            // Level 3 at four spaces per level gives the 12 leading spaces.
            EXPECT_EQ(std::string(12, ' ') + "eighteen-char-text (Node=" + address + ")", logger.m_lines[0]);

            ThreeLevelTree tree;
            RecordingLogger treeLogger;
            ETTreeLogVisitor treeVisitor(&treeLogger);
            for (ETTreeWalker walker(&tree.root); walker.HasMore();)
            {
                // The visitor does not work out the depth itself. The level has to be set before
                // each visit, and read from the walker before GetNext() advances it.
                treeVisitor.SetLevel(walker.GetNextLevel());
                treeVisitor.DefaultVisit(*walker.GetNext());
            }
            ASSERT_EQ(6U, treeLogger.m_lines.size());
            // Index 3 is the fourth node in pre-order: root, child 1, child 2, grandchild 1. A
            // find result of 0 means the line starts with exactly this indentation and name.
            EXPECT_EQ(0U, treeLogger.m_lines[3].find("        grandchild 1 (Node="));
        }

        TEST(ETRelationalExpr, ListenerRegisteredTwiceFiresOncePerMove)
        {
            VectorRelation relation({1, 2});
            Listener listener;
            Listener other;
            relation.RegisterCacheInvalidationListener(&listener);
            relation.RegisterCacheInvalidationListener(&listener);
            relation.RegisterCacheInvalidationListener(&other);
            // Three registrations with two distinct listeners count as two.
            EXPECT_EQ(2U, relation.GetCacheInvalidationListenerCount());
            EXPECT_THROW(relation.RegisterCacheInvalidationListener(nullptr), SEInvalidArgumentException);

            relation.Open(ETRelationalExpr::Context{});
            // Opening alone does not invalidate. The flag waits for the first move.
            EXPECT_FALSE(listener.IsInvalidated());
            EXPECT_TRUE(relation.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 1}));
            EXPECT_TRUE(listener.IsInvalidated());
            EXPECT_TRUE(other.IsInvalidated());

            // A move past the last row is a change of row too.
            listener.SetInvalidated(false);
            // The relation has two rows, so this second move reaches the last one and the third
            // returns false.
            EXPECT_TRUE(relation.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 1}));
            EXPECT_FALSE(relation.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 1}));
            EXPECT_TRUE(listener.IsInvalidated());
            // The move that ran past the end is counted as well.
            EXPECT_EQ(3U, relation.m_moves);
        }

        TEST(ETRelationalExpr, DefaultsRefuseAndMarkAsNestedReachesTheSubtree)
        {
            ThreeLevelTree tree;
            EXPECT_THROW(tree.root.GetAsJoin(), SEInvalidOperationException);
            EXPECT_THROW(tree.root.GetAsTable(), SEInvalidOperationException);
            EXPECT_THROW(tree.root.GetAsUpdatableRelationalExpr(), SEInvalidOperationException);
            EXPECT_FALSE(tree.root.IsJoin());
            EXPECT_FALSE(tree.root.IsUpdatable());
            EXPECT_TRUE(tree.root.GetDataNeeded(0));

            ETRelationalExpr::Context context;
            // The limit can be read only once m_hasRowLimit is set. Asking earlier throws, so an
            // absent limit cannot be mistaken for a number.
            EXPECT_THROW(context.GetRowLimit(), SEInvalidOperationException);
            context.m_hasRowLimit = true;
            context.m_rowLimit = 7;
            EXPECT_EQ(7U, context.GetRowLimit());

            // Marking goes downwards: the grandchildren under child 2 are marked, while its parent
            // and its sibling are not.
            tree.child2.MarkAsNested();
            EXPECT_TRUE(tree.child2.IsNested());
            EXPECT_TRUE(tree.grandchild2.IsNested());
            EXPECT_FALSE(tree.root.IsNested());
            EXPECT_FALSE(tree.child3.IsNested());
        }

        TEST(ETRelationalExpr, CloserClosesWhenAnExceptionPasses)
        {
            VectorRelation relation({1});
            relation.Open(ETRelationalExpr::Context{});
            try
            {
                // The closer takes a relation that is already open and closes it in its
                // destructor, which runs during unwinding before the handler is entered.
                ETRelationalExpr::Closer closer(relation);
                throw std::runtime_error("fails");
            }
            catch (const std::runtime_error&)
            {
            }
            EXPECT_FALSE(relation.IsOpen());
            // The relation is closed by now, and a closer refuses one that is not open. The braces
            // matter: with parentheses the statement would declare a new variable called relation.
            EXPECT_THROW(ETRelationalExpr::Closer{relation}, std::runtime_error);
        }

        TEST(ETNodeVisitor, DefaultVisitRefuses)
        {
            ETNodeVisitor visitor;
            ETBooleanTrue node;
            // A visitor that does not override the handling of a node type throws when such a node
            // accepts it, so an unsupported node is not skipped silently.
            EXPECT_THROW(node.AcceptVisitor(&visitor), SEInvalidOperationException);
            EXPECT_THROW(node.AcceptVisitor(nullptr), std::runtime_error);
        }

        /// A tree as deep as the parser lets one be: walked, logged, opened, evaluated and
        /// destroyed on a thread of 1 MiB of stack.
        void* DeepTreeOnSmallStack(void* io_result)
        {
            // The argument has to point to a vector of strings owned by the caller. Each failed
            // check appends a short name to it and the remaining checks still run.
            auto* failures = static_cast<std::vector<std::string>*>(io_result);
            try
            {
                constexpr std::size_t DEPTH = 1000;
                ETBooleanExprPtr tree = std::make_unique<ETBooleanTrue>();
                for (std::size_t i = 0; i < DEPTH; ++i)
                {
                    // Each pass wraps the tree so far in one more ETNot, leaving the single
                    // ETBooleanTrue at the very bottom.
                    tree = std::make_unique<ETNot>(std::move(tree));
                }
                std::size_t nodes = 0;
                std::size_t deepest = 0;
                for (ETTreeWalker walker(tree.get()); walker.HasMore(); ++nodes)
                {
                    deepest = walker.GetNextLevel();
                    walker.GetNext();
                }
                // The chain has 1000 ETNot nodes and one leaf, so 1001 nodes are walked. Each node
                // has at most one child, so the last level read is also the deepest, 1000 for the
                // leaf.
                if ((DEPTH + 1 != nodes) || (DEPTH != deepest))
                {
                    failures->push_back("walk");
                }
                const std::string log = Narrow(ETTreeLog::GetTreeLog(tree.get()));
                if (std::string::npos == log.find(std::string(4 * DEPTH, ' ') + "ETBooleanTrue"))
                {
                    failures->push_back("tree log");
                }
                RecordingLogger logger;
                ETTreeLogVisitor::LogTree(&logger, tree.get());
                if (DEPTH + 1 != logger.m_lines.size())
                {
                    failures->push_back("log visitor");
                }
                tree->Open();
                // An even number of negations cancels out, so 1000 of them give true again. An odd
                // DEPTH would need ET_FALSE here.
                if (ET_TRUE != tree->Evaluate())
                {
                    failures->push_back("evaluate");
                }
                tree->Close();
                // Releases the tree inside the function so that its destruction is also measured
                // against the small stack, and so that an exception from the steps above is not
                // needed to reach it.
                tree.reset();
            }
            catch (const std::exception& in_error)
            {
                // The message becomes a failure entry, so an exception is reported by the test and
                // does not escape from the function running on the small stack.
                failures->push_back(in_error.what());
            }
            return nullptr;
        }

        TEST(ETTreeWalker, ParserDepthTreeFitsInOneMebibyteOfStack)
        {
            std::vector<std::string> failures;
            KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [&failures] { DeepTreeOnSmallStack(&failures); });
            // The streamed part is evaluated only when the expectation fails, so front() is not
            // called on an empty vector.
            EXPECT_TRUE(failures.empty()) << failures.front();
        }
    }
}
