/*
 * These tests drive the temporary table code against a real WebHDFS cluster, while the SQL
 * statements go to a client that records them. Rows pass from the manager's locked table into a
 * buffered file, which a flush or a load sends to the test's directory; the tests then read it
 * back and parse it by the declared row format. The file must be flushed before it is read, and a
 * lock is held only in a short block, from which just the path and the backend name are carried
 * out. Expiry, dropping and the SQL engine's view of the table are checked the same way.
 */
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "DataEngine/HDFSFileManager.h"
#include "DataEngine/TolvaHiveTemporaryTable.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DataEngine/TolvaTemporaryTable.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "DataEngine/TolvaTemporaryTableManager.h"
#include "DataEngine/WebHdfs/MiniDfsTestSupport.h"
#include "Support/PlatformAbstraction/Platform.h"

namespace
{
    using Kelvo::Tolva::HDFSFile;
    using Kelvo::Tolva::TolvaTemporaryTableManager;
    using Cells = std::vector<std::optional<std::string>>;

    class TolvaTemporaryTableWebHdfsTest : public KelvoTest::MiniDfsTest
    {
    protected:
        // The connection comes first because the factory and the manager take plain pointers to
        // its settings and file manager. A second call replaces both objects, so a manager from an
        // earlier call has to be reset before it.
        void MakeManager(std::uint16_t in_minorVersion)
        {
            MakeConnection(in_minorVersion);
            m_factory = std::make_unique<Kelvo::Tolva::TolvaHiveClientFactory>(
                m_settings.get(), nullptr, nullptr, nullptr, nullptr, Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource>(),
                std::vector<Kelvo::Tolva::TolvaSSPropertyManager*>());
            m_manager = std::make_unique<TolvaTemporaryTableManager>(m_settings.get(), m_factory.get(), m_files.get(),
                                                                     nullptr, "spark_catalog");
        }

        // Reads as the user of the file manager, since the files are created with permission 600
        // and another user would be refused.
        std::string Read(const std::string& in_path)
        {
            return KelvoTest::MiniDfsReadFile(m_address, in_path, m_files->GetUser());
        }

        KelvoTest::TemporaryTableClientScope m_clients;
        KelvoTest::TemporaryTableRecordingClient m_client;
        // Declared before the manager, which points to it, so that the manager is destroyed first.
        // The settings and the file manager belong to the base class and outlive both.
        std::unique_ptr<Kelvo::Tolva::TolvaHiveClientFactory> m_factory;
        std::unique_ptr<TolvaTemporaryTableManager> m_manager;
    };

    TEST_F(TolvaTemporaryTableWebHdfsTest, FilesAreOwnerOnlyAndBelongToTheProcessUser)
    {
        MakeConnection(14);
        m_files->CreateHDFSFile(m_directory + "/f");
        const Kelvo::Tolva::HDFSFileStatus status = m_files->GetHDFSFileStatus(m_directory + "/f");
        // Octal 600 gives the owner read and write and everyone else nothing.
        EXPECT_EQ("600", status.m_permission);
        EXPECT_EQ(Kelvo::Support::Platform::GetCurrentUserName().GetAsUTF8(), status.m_owner);
        EXPECT_EQ("FILE", status.m_type);
        EXPECT_EQ(0u, status.m_length);
    }

    TEST_F(TolvaTemporaryTableWebHdfsTest, AppendSendsNothingUntilPastTenMebibytes)
    {
        MakeConnection(14);
        const std::string path = m_directory + "/big";
        m_files->CreateHDFSFile(path);
        std::unique_ptr<HDFSFile> file = m_files->OpenHDFSFile(path);
        // Exactly the threshold still stays in the buffer. The single byte that follows goes past
        // it and sends everything held so far, so the length jumps from 0 to the threshold plus 1
        // rather than to 1.
        file->Write(std::string(HDFSFile::FLUSH_THRESHOLD, 'x'));
        EXPECT_EQ(0u, m_files->GetHDFSFileStatus(path).m_length);
        file->Write("y");
        EXPECT_EQ(HDFSFile::FLUSH_THRESHOLD + 1, m_files->GetHDFSFileStatus(path).m_length);
    }

    TEST_F(TolvaTemporaryTableWebHdfsTest, ValuesParseBackByTheDeclaredRowFormat)
    {
        MakeManager(14);
        const auto columns = KelvoTest::TemporaryTableColumns(
            {{u"s", SQL_VARCHAR, 0, 0, 0, 0, SQL_NULLABLE, u"STRING"}, {u"n", SQL_VARCHAR, 0, 0, 0, 0, SQL_NULLABLE, u"STRING"}});
        m_manager->CreateTable("db", "#t", *columns, m_client);
        // The values hold the characters the format gives a meaning to: tab, line feed, carriage
        // return and backslash. The text \N and the empty string must also stay distinct from
        // NULL. The parser knows NULL by the raw characters, so the text \N survives only if its
        // backslash was escaped in the file.
        const std::vector<Cells> rows = {
            {std::string("a\tb"), std::nullopt},
            {std::string("line1\nline2\r"), std::string("\\N")},
            {std::string(""), std::string("back\\slash NULL")},
        };
        const auto locked = m_manager->GetLockedBackendTemporaryTable("db", "#t");
        Kelvo::Tolva::TolvaHiveTemporaryTable& table = *locked->Get();
        for (const Cells& row : rows)
        {
            table.WriteRow(row);
        }
        table.FlushFile();
        const std::string text = Read(table.GetWebHdfsFilePath());
        // Three rows give two raw line feeds, because a line feed stands between rows and not
        // after the last. The one inside "line1\nline2\r" must be escaped; left raw it would make
        // the count 3 and split the row.
        EXPECT_EQ(2, std::count(text.begin(), text.end(), '\n')) << text;
        // The parser adds a last row when the text ends, so a closing line feed would come back as
        // an extra row without fields.
        EXPECT_NE('\n', text.back());
        EXPECT_EQ(rows, KelvoTest::MiniDfsParseDataFile(text));
    }

    TEST_F(TolvaTemporaryTableWebHdfsTest, LoadHandsTheFileToTheServerAndTheNextRowsStartANewFile)
    {
        MakeManager(14);
        const auto columns = KelvoTest::TemporaryTableColumns({{u"i", SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"}});
        m_manager->CreateTable("db", "#t", *columns, m_client);
        const auto locked = m_manager->GetLockedBackendTemporaryTable("db", "#t");
        Kelvo::Tolva::TolvaHiveTemporaryTable& table = *locked->Get();
        table.WriteRow({std::string("1")});
        table.WriteRow({std::nullopt});
        // The path is taken before the load, because the table moves on to a new file name
        // afterwards.
        const std::string first = table.GetWebHdfsFilePath();
        // No flush comes before this call: the load itself has to send the buffered rows before it
        // names the file to the server.
        table.LoadDataToTable(m_client);
        const std::string backend = table.GetBackendTableName();
        EXPECT_EQ("LOAD DATA INPATH '" + m_directory + "/" + backend + "_0' INTO TABLE `db`.`" + backend + "`",
                  KelvoTest::TemporaryTableRecordingClient::Statements().back());
        // The file can still be read since the recording client moves nothing. It holds 1 and its
        // closing tab, a line feed, then \N for NULL and its tab, with no line feed at the end.
        EXPECT_EQ("1\t\n\\N\t", Read(first));

        table.WriteRow({std::string("2")});
        table.FlushFile();
        // The number at the end of the name rises with the load, from _0 to _1, so new rows cannot
        // land in a file that the server was told to take.
        EXPECT_EQ(m_directory + "/" + backend + "_1", table.GetWebHdfsFilePath());
        EXPECT_EQ("2\t", Read(table.GetWebHdfsFilePath()));

        // From here on a statement that starts with LOAD DATA fails in the client, which lets the
        // error path run without a server.
        KelvoTest::TemporaryTableRecordingClient::FailingPrefix() = "LOAD DATA";
        try
        {
            table.LoadDataToTable(m_client);
            ADD_FAILURE() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ("LoadDataIntoTempTableError", KelvoTest::TemporaryTableErrorKey(e));
            ASSERT_EQ(2u, e.GetMessageParameters().size());
            // The error names the table as the user knows it, #t, and not by its backend name; the
            // second parameter carries the text of the client's failure.
            EXPECT_EQ("#t", e.GetMessageParameters()[0].GetAsUTF8());
            EXPECT_EQ("path does not exist", e.GetMessageParameters()[1].GetAsUTF8());
        }
    }

    TEST_F(TolvaTemporaryTableWebHdfsTest, DroppingATableDeletesItsUnloadedFile)
    {
        MakeManager(14);
        const auto columns = KelvoTest::TemporaryTableColumns({{u"i", SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"}});
        m_manager->CreateTable("db", "#t", *columns, m_client);
        std::string backend;
        {
            // The inner block gives the lock back before the table is dropped, and only the
            // backend name leaves it.
            const auto locked = m_manager->GetLockedBackendTemporaryTable("db", "#t");
            locked->Get()->WriteRow({std::string("1")});
            backend = locked->Get()->GetBackendTableName();
        }
        // One row is enough for the file to exist, although nothing was flushed.
        EXPECT_EQ((std::vector<std::string>{backend + "_0"}), ListNames());
        m_manager->DropTable("db", "#t", &m_client);
        // No load has handed this file to the server, so the drop has to delete it or it would
        // stay in the directory.
        EXPECT_TRUE(ListNames().empty());
        EXPECT_EQ("DROP TABLE IF EXISTS `db`.`" + backend + "`", KelvoTest::TemporaryTableRecordingClient::Statements().back());
    }

    TEST_F(TolvaTemporaryTableWebHdfsTest, SweepDeletesOnlyExpiredDriverFilesOfOtherConnections)
    {
        MakeManager(13);
        const std::string other = "kelvotemp_" + KelvoTest::TemporaryTableOtherId();
        // The two driver names differ only in the number after the connection's id. With 1 the
        // file has expired, with 99999999999999 it has not.
        const std::string expired = other + "_1_64622374_0";
        const std::string future = other + "_99999999999999_64622374_0";
        // This name has the other connection's id and a low number too, but not the driver's
        // prefix, so the sweep must leave it alone.
        const std::string foreign = "notes_" + KelvoTest::TemporaryTableOtherId() + "_1";
        for (const std::string& name : {expired, future, foreign})
        {
            m_files->CreateHDFSFile(m_directory + "/" + name);
        }
        m_manager->DeleteExpiredHdfsFiles();
        std::vector<std::string> names = ListNames();
        // Both lists are sorted before they are compared, so the order in which the cluster lists
        // the directory does not matter.
        std::sort(names.begin(), names.end());
        // The connection's own timestamp file stays until the connection closes.
        const std::string own = "kelvotemp_" + KelvoTest::TemporaryTableOwnId() + "_timestamp";
        std::vector<std::string> expected{future, own, foreign};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, names);

        // Destroying the manager closes the connection's part and removes its timestamp file. The
        // file manager is still alive, so the directory can be listed afterwards.
        m_manager.reset();
        names = ListNames();
        EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), own));
    }

    TEST_F(TolvaTemporaryTableWebHdfsTest, OtherConnectionsExpiredTablesAreDroppedOnlyWhenEnabled)
    {
        for (const bool enabled : {false, true})
        {
            SCOPED_TRACE(enabled);
            // The recorded statements are shared between the passes, so they are cleared to let
            // each pass compare only its own.
            KelvoTest::TemporaryTableRecordingClient::Clear();
            MakeManager(13);
            // The manager holds a pointer to these settings, so a change made after its
            // construction still counts when the expired tables are looked for.
            m_settings->m_isDropExpiredTempTables = enabled;
            const std::string expired = "kelvotemp_" + KelvoTest::TemporaryTableOtherId() + "_1_64622374";
            const std::string future = "kelvotemp_" + KelvoTest::TemporaryTableOtherId() + "_99999999999999_64622374";
            // Of the three tables the server reports, "plain" does not follow the driver's naming
            // and is neither dropped nor registered. That leaves two candidates: disabled, both
            // stay in the registry; enabled, the expired one is dropped and one remains.
            KelvoTest::TemporaryTableRecordingClient::TableNames() = {expired, future, "plain"};
            m_manager->DropExpiredTempTables();
            const std::vector<std::string> statements = KelvoTest::TemporaryTableRecordingClient::Statements();
            if (enabled)
            {
                EXPECT_EQ((std::vector<std::string>{"DROP TABLE IF EXISTS `default`.`" + expired + "`"}), statements);
                EXPECT_EQ(1u, m_manager->GetExpiryRegistry().at("default").size());
            }
            else
            {
                EXPECT_TRUE(statements.empty());
                EXPECT_EQ(2u, m_manager->GetExpiryRegistry().at("default").size());
            }
            // The next pass replaces the settings and the file manager, to which this manager
            // still points, so it has to go first.
            m_manager.reset();
        }
    }

    TEST_F(TolvaTemporaryTableWebHdfsTest, SqlEngineInsertsReachTheFileAndAReadLoadsThem)
    {
        MakeManager(14);
        Kelvo::Support::Testing::InstallTypedDataServices();
        const auto columns = KelvoTest::TemporaryTableColumns({{u"i", SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"},
                                                               {u"b", SQL_BIT, 0, 0, 0, 0, SQL_NULLABLE, u"BOOLEAN"},
                                                               {u"s", SQL_VARCHAR, 0, 0, 0, 0, SQL_NULLABLE, u"STRING"}});
        Kelvo::Tolva::TolvaMetadataCache cache(&m_client, m_settings.get(), nullptr, "", nullptr);
        m_manager->CreateTable("db", "#t", *columns, m_client, &cache);
        Kelvo::Support::SqlDataFactory factory;
        // One value object for each column, built from the column's metadata and used again for
        // the second row. What the first row set stays in it, so the second has to set the NULL
        // flag and the content anew.
        std::vector<std::unique_ptr<Kelvo::Support::SqlData>> values;
        for (std::uint16_t c = 0; c < columns->GetColumnCount(); ++c)
        {
            values.push_back(factory.CreateNewSqlData(columns->GetColumn(c)->GetMetadata()));
        }
        {
            Kelvo::Support::SharedPtr<Kelvo::Tolva::TolvaTemporaryTable> table(new Kelvo::Tolva::TolvaTemporaryTable(
                &m_client, nullptr, m_settings.get(), &cache, m_manager.get(), "SPARK", "", "db", "#t", 1));
            // Opening the table for appending sends no statement: the last one recorded is still
            // the CREATE from the manager.
            EXPECT_TRUE(KelvoTest::TemporaryTableRecordingClient::Statements().back().rfind("CREATE", 0) == 0);
            // A row is begun with AppendRow, filled column by column from the left, and ended with
            // OnFinishRowUpdate.
            table->AppendRow();
            values[0]->SetNull(false);
            *static_cast<std::int32_t*>(values[0]->GetBuffer()) = 7;
            values[1]->SetNull(false);
            *static_cast<std::uint8_t*>(values[1]->GetBuffer()) = 1;
            const std::string text = "tab\there";
            values[2]->SetNull(false);
            // The copy below adds no terminator, so the length in bytes is what marks the end of
            // the text.
            values[2]->SetLength(static_cast<std::uint32_t>(text.size()));
            std::memcpy(values[2]->GetBuffer(), text.data(), text.size());
            for (std::uint16_t c = 0; c < 3; ++c)
            {
                EXPECT_FALSE(table->WriteData(c, values[c].get(), 0, false));
            }
            table->OnFinishRowUpdate();
            table->AppendRow();
            // NULL can arrive in two ways, and this row uses both: here no value object is passed
            // and the last argument is true, while the third column passes an object whose NULL
            // flag is set. Both must end up as \N in the file.
            table->WriteData(0, nullptr, 0, true);
            values[1]->SetNull(false);
            *static_cast<std::uint8_t*>(values[1]->GetBuffer()) = 0;
            table->WriteData(1, values[1].get(), 0, false);
            values[2]->SetNull(true);
            table->WriteData(2, values[2].get(), 0, false);
            table->OnFinishRowUpdate();
        }
        std::string path;
        std::string backend;
        {
            const auto locked = m_manager->GetLockedBackendTemporaryTable("db", "#t");
            locked->Get()->FlushFile();
            path = locked->Get()->GetWebHdfsFilePath();
            backend = locked->Get()->GetBackendTableName();
        }
        // The integer 7 is written as decimal digits, and the bits 1 and 0 as the words true and
        // false.
        const std::vector<Cells> expected = {{std::string("7"), std::string("true"), std::string("tab\there")},
                                             {std::nullopt, std::string("false"), std::nullopt}};
        EXPECT_EQ(expected, KelvoTest::MiniDfsParseDataFile(Read(path)));

        // Opened with a last argument of 0 in place of 1, the table loads the waiting file while
        // it is constructed. The file was read above, before this step, because a load changes the
        // table's current path.
        Kelvo::Support::SharedPtr<Kelvo::Tolva::TolvaTemporaryTable> reader(new Kelvo::Tolva::TolvaTemporaryTable(
            &m_client, nullptr, m_settings.get(), &cache, m_manager.get(), "SPARK", "", "db", "#t", 0));
        EXPECT_EQ(0u, KelvoTest::TemporaryTableRecordingClient::Statements().back().rfind("LOAD DATA INPATH", 0));
        // The query has to use the backend name, since #t is not the name under which the server
        // holds the table.
        EXPECT_EQ("SELECT * FROM `db`.`" + backend + "`", reader->GetTableDataRetrievalStatment());
    }

    TEST_F(TolvaTemporaryTableWebHdfsTest, AnUpdateIsRefusedBeforeItWritesAnything)
    {
        // The table only appends: a changed row would land in the file as a new, partial one.
        MakeManager(14);
        Kelvo::Support::Testing::InstallTypedDataServices();
        const auto columns = KelvoTest::TemporaryTableColumns({{u"i", SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"}});
        Kelvo::Tolva::TolvaMetadataCache cache(&m_client, m_settings.get(), nullptr, "", nullptr);
        m_manager->CreateTable("db", "#t", *columns, m_client, &cache);
        {
            Kelvo::Support::SharedPtr<Kelvo::Tolva::TolvaTemporaryTable> table(new Kelvo::Tolva::TolvaTemporaryTable(
                &m_client, nullptr, m_settings.get(), &cache, m_manager.get(), "SPARK", "", "db", "#t", 1));
            try
            {
                // The refusal comes at the start of the update, before any column value is passed.
                // The table object stays usable, as the append below shows.
                table->OnStartRowUpdate();
                ADD_FAILURE() << "an update was accepted";
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ("WriteBackNotSupportedError", KelvoTest::TemporaryTableErrorKey(e));
            }
            // Only the row appended afterwards reaches the file.
            Kelvo::Support::SqlDataFactory factory;
            std::unique_ptr<Kelvo::Support::SqlData> value = factory.CreateNewSqlData(columns->GetColumn(0)->GetMetadata());
            value->SetNull(false);
            *static_cast<std::int32_t*>(value->GetBuffer()) = 5;
            table->AppendRow();
            EXPECT_FALSE(table->WriteData(0, value.get(), 0, false));
            table->OnFinishRowUpdate();
        }
        std::string path;
        {
            const auto locked = m_manager->GetLockedBackendTemporaryTable("db", "#t");
            locked->Get()->FlushFile();
            path = locked->Get()->GetWebHdfsFilePath();
        }
        // Exactly one row is expected: had the refused update begun a row, an extra or incomplete
        // one would stand beside the 5.
        EXPECT_EQ((std::vector<Cells>{{std::string("5")}}), KelvoTest::MiniDfsParseDataFile(Read(path)));
    }
}
