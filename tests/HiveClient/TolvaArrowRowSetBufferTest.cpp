// The Arrow row-set buffer: inline batches and result files stepped batch by batch with rows
// skipped, the schema the driver reads inline batches with, LZ4 batches, hostile data, and
// the copy of Arrow pages into HiveServer2 columns.
#include "HiveClient/TolvaArrowTestSupport.h"

#include "Support/RecordingLogger.h"

namespace
{
    using namespace Kelvo::Tolva;
    using namespace Kelvo::Tolva::ArrowTesting;
    using Pages = std::vector<std::vector<std::int64_t>>;

    // Describes the one INT column that CountingBatch fills. Its values count upwards from the
    // first argument, so a value read back shows which row of the result it came from.
    std::vector<thrift::TColumnDesc> CountingColumns()
    {
        return {Desc("n", thrift::TTypeId::INT_TYPE)};
    }

    // Skipping has to run on across batch borders, and batches without rows left to read must not
    // show up as pages.
    TEST(TolvaArrowRowSetBuffer, InlineBatchesSkipRowsAndEmptyBatches)
    {
        struct Case
        {
            std::int64_t m_skip;
            // Each page is written as {start row, end row, value in the start row}. The rows count
            // within the batch and the end is exclusive, so {1, 3, 6} means rows 1 and 2 of a
            // batch, beginning with the value 6.
            Pages m_pages;
        };
        // Batches of 0, 5, 0 and 3 rows; values count rows 0 to 7 of the row set.
        const Case cases[] = {
            {0, {{0, 5, 0}, {0, 3, 5}}},
            {-3, {{0, 5, 0}, {0, 3, 5}}},
            {4, {{4, 5, 4}, {0, 3, 5}}},
            {6, {{1, 3, 6}}},
            {8, {}},
            {100, {}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_skip);
            for (const bool lz4 : {false, true})
            {
                ArrowBufferFixture fixture(CountingColumns());
                // Each entry pairs a message with the row count announced for it. The two have to
                // agree, as the mismatch cases further down show.
                fixture.InlineBatches({{BatchMessage(*CountingBatch(0, 0)), 0},
                                       {BatchMessage(*CountingBatch(0, 5)), 5},
                                       {BatchMessage(*CountingBatch(0, 0)), 0},
                                       {BatchMessage(*CountingBatch(5, 3)), 3}},
                                      lz4, c.m_skip);
                EXPECT_EQ(c.m_pages, fixture.SubPages());
            }
        }
    }

    TEST(TolvaArrowRowSetBuffer, CompressedBatchesStayCompressedAndCanBeReadAgain)
    {
        ArrowBufferFixture fixture(CountingColumns());
        const std::string plain = BatchMessage(*CountingBatch(10, 4));
        fixture.InlineBatches({{plain, 4}}, true);
        // InlineBatches was given the plain message and compressed it itself, so the bytes to
        // compare with are taken from the page.
        const std::string compressed = fixture.Page().arrowBatches[0].batch;
        EXPECT_EQ((Pages{{0, 4, 10}}), fixture.SubPages());
        // Decoding must not write the plain bytes back into the page. Otherwise the second pass
        // below would try to decompress data that is no longer an LZ4 frame.
        EXPECT_EQ(compressed, fixture.Page().arrowBatches[0].batch);
        // The same row set taken again (as after a reconnect) decodes again.
        fixture.m_buffer->NewRowSetFetched();
        EXPECT_EQ((Pages{{0, 4, 10}}), fixture.SubPages());
    }

    /// A result file handed over as the download manager does, for the link starting at row
    /// in_startRow.
    Pages FileSubPages(ArrowBufferFixture& io_fixture, const std::vector<std::int32_t>& in_batchRows, std::int64_t in_expected,
                       std::int64_t in_skip, std::int64_t in_startRow = 0)
    {
        std::vector<std::shared_ptr<arrow::RecordBatch>> batches;
        std::int32_t first = 0;
        for (const std::int32_t rows : in_batchRows)
        {
            // The values run on from batch to batch, so each equals its row number in the file:
            // sizes 4, 0, 4 give 0 to 3, nothing, then 4 to 7.
            batches.push_back(CountingBatch(first, rows));
            first += rows;
        }
        // The stream's schema is taken from batches[0], so in_batchRows needs at least one entry,
        // which may be 0. The buffer becomes the owner of the file's bytes.
        io_fixture.Arrow().ReceiveResultFile(std::make_unique<std::string>(Stream(batches[0]->schema(), batches)), in_startRow,
                                             in_expected, in_skip);
        return io_fixture.SubPages();
    }

    TEST(TolvaArrowRowSetBuffer, ResultFilesHoldExactlyTheAnnouncedRowsAndSkipRows)
    {
        struct Case
        {
            const char* m_what;
            std::vector<std::int32_t> m_batches;
            // Counts the rows of the whole file, skipped ones included. With 12 announced and 10
            // skipped, the first two batches of 4 and two rows of the third are passed over,
            // leaving {2, 4, 10}.
            std::int64_t m_expected;
            std::int64_t m_skip;
            Pages m_pages;
            const char* m_found; // null: read whole; else the row count the error names
        };
        // The count is checked over the whole file, even where skipping leaves nothing to read.
        // Batches 4, 4, 4 with 8 announced and 8 skipped still fail, with 12 rows found.
        const Case cases[] = {
            {"exactly the announced rows", {4, 0, 4}, 8, 0, {{0, 4, 0}, {0, 4, 4}}, nullptr},
            {"10 skipped over 4, 4, 4", {4, 4, 4}, 12, 10, {{2, 4, 10}}, nullptr},
            {"skip into the first batch", {4, 4}, 8, 1, {{1, 4, 1}, {0, 4, 4}}, nullptr},
            {"everything skipped", {4, 4}, 8, 8, {}, nullptr},
            // A file holding other than its link's rows would shift every later row: an error
            // naming both counts, never rows dropped or invented.
            {"long inside a batch", {4, 0, 4}, 6, 0, {}, "8"},
            {"long by a whole batch", {4, 0, 4}, 4, 0, {}, "8"},
            {"long, skipped rows too", {4, 4, 4}, 8, 8, {}, "12"},
            {"short", {4, 4}, 10, 0, {}, "8"},
            {"short, all rows skipped", {4, 4}, 10, 8, {}, "8"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            ArrowBufferFixture fixture(CountingColumns());
            if (nullptr == c.m_found)
            {
                EXPECT_EQ(c.m_pages, FileSubPages(fixture, c.m_batches, c.m_expected, c.m_skip));
                // m_hasRows stays true even in the case where every row is skipped. It does not
                // say that the current file has rows left; a reader learns that from the stepping.
                EXPECT_TRUE(fixture.m_buffer->m_hasRows);
                continue;
            }
            try
            {
                // Starting at row 4000 makes the link's start row easy to tell from the two row
                // counts among the error's parameters.
                FileSubPages(fixture, c.m_batches, c.m_expected, c.m_skip, 4000);
                // Reached when nothing was thrown. ADD_FAILURE only records the failure, so the
                // remaining cases still run.
                ADD_FAILURE() << "no error";
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ("TolvaResultFileRowCountMismatch", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                // The parameters come in a fixed order: start row of the link, announced rows,
                // rows found.
                const std::vector<std::string> expected = {"4000", std::to_string(c.m_expected), c.m_found};
                std::vector<std::string> parameters;
                for (const auto& parameter : e.GetMessageParameters())
                {
                    parameters.push_back(parameter.GetAsUTF8());
                }
                EXPECT_EQ(expected, parameters);
            }
        }
    }

    /// SELECT NULL: the server describes a NULL_TYPE column and sends Arrow's null type.
    /// Inline, in a file and copied into columns, it reads as a text column whose every value
    /// is NULL, as the result's description (VARCHAR) says.
    TEST(TolvaArrowRowSetBuffer, ANullTypeColumnReadsAsTextOfNulls)
    {
        const std::vector<thrift::TColumnDesc> columns = {Desc("n", thrift::TTypeId::INT_TYPE),
                                                          Desc("nothing", thrift::TTypeId::NULL_TYPE)};
        const auto batch = arrow::RecordBatch::Make(
            arrow::schema({arrow::field("n", arrow::int32()), arrow::field("nothing", arrow::null())}), 3,
            {Int32s({1, 2, 3}), std::make_shared<arrow::NullArray>(3)});
        // The three ways in have to agree: 0 sends the batch inline, 1 sends it as a result file,
        // and 2 sends it inline with copying into columns switched on through the fixture's second
        // argument.
        for (const int road : {0, 1, 2})
        {
            SCOPED_TRACE(0 == road ? "inline" : (1 == road ? "file" : "copied into columns"));
            ArrowBufferFixture fixture(columns, 2 == road);
            if (1 == road)
            {
                // The file starts at row 0, announces 3 rows and skips none.
                fixture.Arrow().ReceiveResultFile(std::make_unique<std::string>(Stream(batch->schema(), {batch})), 0, 3, 0);
            }
            else
            {
                fixture.InlineBatches({{BatchMessage(*batch), 3}});
            }
            // A page has to be current before its arrays are looked at, and the array pointer is
            // used below without a further check, so both conditions end the test when they fail.
            ASSERT_TRUE(fixture.m_buffer->MoveToNextNonEmptySubPage());
            const arrow::Array* nothing = fixture.Arrow().GetArrowColumn(1);
            ASSERT_NE(nullptr, nothing);
            // The Arrow null type sent by the server has been replaced by a string array by the
            // time a retriever sees it. The text retriever chosen for a VARCHAR column therefore
            // needs no case of its own for the null type.
            EXPECT_EQ(arrow::Type::STRING, nothing->type_id());
            EXPECT_EQ(3, nothing->length());
            EXPECT_EQ(3, nothing->null_count());
            if (2 == road)
            {
                // at(1) throws if the copy left out the second column, where plain indexing would
                // read past the end.
                const thrift::TStringColumn& copied = fixture.Page().columns.at(1).stringVal;
                EXPECT_EQ(3u, copied.values.size());
                // The copy keeps Arrow's validity bits: none set, every row NULL.
                ASSERT_FALSE(copied.nulls.empty());
                // The mask keeps the bits of the three rows; the other five bits of the byte
                // belong to no row and are not checked.
                EXPECT_EQ(0, static_cast<unsigned char>(copied.nulls[0]) & 0x07);
            }
            EXPECT_FALSE(fixture.m_buffer->MoveToNextNonEmptySubPage());
        }
    }

    TEST(TolvaArrowRowSetBuffer, ANewFileReplacesTheLastAndTheEndIsAnnounced)
    {
        // One buffer takes all the deliveries below, so anything left over from an earlier one
        // would show in the pages.
        ArrowBufferFixture fixture(CountingColumns());
        EXPECT_EQ((Pages{{0, 3, 0}}), FileSubPages(fixture, {3}, 3, 0));
        // Both files count from 0, and the second is split differently. A batch kept from the
        // first would show up as an extra page or a wrong end row.
        EXPECT_EQ((Pages{{0, 2, 0}, {0, 2, 2}}), FileSubPages(fixture, {2, 2}, 4, 0));
        // The end has to be announced explicitly: having read the last file to its end does not
        // tell the buffer that no other file will follow.
        fixture.Arrow().SetNoMoreRows();
        EXPECT_FALSE(fixture.m_buffer->m_hasRows);
        // An inline row set after a file is read as inline batches again.
        fixture.InlineBatches({{BatchMessage(*CountingBatch(7, 1)), 1}});
        // Delivering inline batches has to switch the buffer back from file reading. With the flag
        // left set, it would go on looking for rows in a result file.
        EXPECT_FALSE(fixture.m_buffer->m_isUrlBasedSet);
        EXPECT_EQ((Pages{{0, 1, 7}}), fixture.SubPages());
    }

    TEST(TolvaArrowRowSetBuffer, SchemaOfEveryTypeAndDecimalFallbacks)
    {
        // The settings are given pointers to these locks, so the locks are declared first and
        // thereby destroyed last.
        Kelvo::Support::CriticalSection locks[3];
        TolvaSettings settings(&locks[0], &locks[1], &locks[2]);
        settings.m_isDecimalAsArrow = true;
        settings.m_isTimestampAsArrow = true;
        // The order matters: expected[] below is matched by position, and the second half of the
        // test picks out fields 8 (ts) and 11 (dec) by number.
        const std::vector<thrift::TColumnDesc> columns = {
            Desc("b", thrift::TTypeId::BOOLEAN_TYPE),     Desc("t", thrift::TTypeId::TINYINT_TYPE),
            Desc("s", thrift::TTypeId::SMALLINT_TYPE),    Desc("i", thrift::TTypeId::INT_TYPE),
            Desc("l", thrift::TTypeId::BIGINT_TYPE),      Desc("f", thrift::TTypeId::FLOAT_TYPE),
            Desc("d", thrift::TTypeId::DOUBLE_TYPE),      Desc("v", thrift::TTypeId::STRING_TYPE),
            Desc("ts", thrift::TTypeId::TIMESTAMP_TYPE),  Desc("bin", thrift::TTypeId::BINARY_TYPE),
            Desc("a", thrift::TTypeId::ARRAY_TYPE),       Desc("dec", thrift::TTypeId::DECIMAL_TYPE, {{"precision", 10}, {"scale", 2}}),
            Desc("dt", thrift::TTypeId::DATE_TYPE),       Desc("c", thrift::TTypeId::CHAR_TYPE),
        };
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
        const auto schema = TolvaArrowRowSetBuffer::GetArrowSchema(columns, settings, &logger);
        // With both Arrow flags on, a timestamp is read as time64 in microseconds and DECIMAL as
        // decimal128 with the server's precision and scale. Arrays and CHAR are read as strings
        // whatever the flags say. A column added above needs its entry here, since the loop runs
        // over the schema's fields.
        const char* const expected[] = {"bool",   "int8",      "int16",  "int32",          "int64",  "float",  "double",
                                        "string", "time64[us]", "binary", "string", "decimal128(10, 2)", "date32[day]", "string"};
        ASSERT_EQ(static_cast<int>(columns.size()), schema->num_fields());
        for (int i = 0; i < schema->num_fields(); ++i)
        {
            EXPECT_EQ(expected[i], schema->field(i)->type()->ToString());
            // Any column may hold NULLs, so no field may be declared as non-nullable.
            EXPECT_TRUE(schema->field(i)->nullable());
        }
        // The decimal column brings both precision and scale, so nothing has to be assumed and no
        // fallback is logged.
        EXPECT_EQ(0, CountMessages(logger, "fallback"));

        // With the flags off the server sends these two types as text. The schema has to say so as
        // well, because inline batches are read with this schema.
        settings.m_isDecimalAsArrow = false;
        settings.m_isTimestampAsArrow = false;
        const auto plain = TolvaArrowRowSetBuffer::GetArrowSchema(columns, settings, &logger);
        EXPECT_EQ("string", plain->field(8)->type()->ToString());
        EXPECT_EQ("string", plain->field(11)->type()->ToString());
    }

    // A precision that is missing is replaced with a warning, but one that is present and outside
    // decimal128's range of 1 to 38 is an error. Types that cannot be mapped are errors too.
    TEST(TolvaArrowRowSetBuffer, ServerPrecisionsThatArrowRefusesFailCleanly)
    {
        Kelvo::Support::CriticalSection locks[3];
        TolvaSettings settings(&locks[0], &locks[1], &locks[2]);
        settings.m_isDecimalAsArrow = true;
        struct Case
        {
            const char* m_what;
            thrift::TColumnDesc m_column;
            const char* m_type; // null: the error below
            const char* m_key;
            // Counts the logged messages containing "fallback". A missing scale gives one; missing
            // precision and scale give two, one for each.
            int m_warnings;
        };
        // The second type entry repeats the first, precision 5 included. The expected
        // decimal128(38, 0) shows that with two entries the precision is not taken from either,
        // and that one warning covers the whole description.
        thrift::TColumnDesc twoEntries = Desc("d", thrift::TTypeId::DECIMAL_TYPE, {{"precision", 5}});
        twoEntries.typeDesc.types.push_back(twoEntries.typeDesc.types[0]);
        thrift::TColumnDesc noEntry = Desc("d", thrift::TTypeId::DECIMAL_TYPE);
        // Leaves no type entry at all, so code that reads types[0] has to check for an empty list
        // first.
        noEntry.typeDesc.types.clear();
        const Case cases[] = {
            {"precision 0", Desc("d", thrift::TTypeId::DECIMAL_TYPE, {{"precision", 0}, {"scale", 0}}), nullptr,
             "TolvaArrowRecordDeserializationError", 0},
            {"precision 39", Desc("d", thrift::TTypeId::DECIMAL_TYPE, {{"precision", 39}, {"scale", 2}}), nullptr,
             "TolvaArrowRecordDeserializationError", 0},
            {"no scale", Desc("d", thrift::TTypeId::DECIMAL_TYPE, {{"precision", 10}}), "decimal128(10, 0)", nullptr, 1},
            {"no qualifiers", Desc("d", thrift::TTypeId::DECIMAL_TYPE), "decimal128(38, 0)", nullptr, 2},
            {"two type entries", twoEntries, "decimal128(38, 0)", nullptr, 1},
            {"no type entry", noEntry, nullptr, "TolvaServerReturnedUnknownDataTypeInRowSet", 0},
            {"NULL_TYPE: Arrow's null type, read as text", Desc("n", thrift::TTypeId::NULL_TYPE), "null", nullptr, 0},
            // Intervals arrive as their text, which the interval retrievers read.
            {"day-time interval", Desc("n", thrift::TTypeId::INTERVAL_DAY_TIME_TYPE), "string", nullptr, 0},
            {"year-month interval", Desc("n", thrift::TTypeId::INTERVAL_YEAR_MONTH_TYPE), "string", nullptr, 0},
            {"local time zone timestamp", Desc("n", thrift::TTypeId::TIMESTAMPLOCALTZ_TYPE), nullptr,
             "TolvaServerReturnedUnknownDataTypeInRowSet", 0},
            {"unknown id", Desc("n", static_cast<thrift::TTypeId::type>(77)), nullptr,
             "TolvaServerReturnedUnknownDataTypeInRowSet", 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // A new logger per case, so that the warnings of earlier cases are not counted again.
            KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
            std::shared_ptr<arrow::Schema> schema;
            // The schema is assigned only if the call returns, so it stays null after an error. An
            // empty key from CatchError means that nothing was thrown.
            const RaisedError raised = CatchError([&] { schema = TolvaArrowRowSetBuffer::GetArrowSchema({c.m_column}, settings, &logger); });
            if (nullptr != c.m_type)
            {
                EXPECT_EQ("", raised.m_key);
                ASSERT_TRUE(schema);
                EXPECT_EQ(c.m_type, schema->field(0)->type()->ToString());
            }
            else
            {
                EXPECT_EQ(c.m_key, raised.m_key);
            }
            EXPECT_EQ(c.m_warnings, CountMessages(logger, "fallback"));
        }
        // The error names the type where the id is known and gives the bare number where it is
        // not, as the 77 below shows. No logger is passed here, so the error must not depend on
        // one.
        const RaisedError named = CatchError([&] {
            TolvaArrowRowSetBuffer::GetArrowSchema({Desc("n", thrift::TTypeId::TIMESTAMPLOCALTZ_TYPE)}, settings, nullptr);
        });
        EXPECT_EQ(std::vector<std::string>{"TIMESTAMPLOCALTZ_TYPE"}, named.m_params);
        const RaisedError numbered = CatchError([&] {
            TolvaArrowRowSetBuffer::GetArrowSchema({Desc("n", static_cast<thrift::TTypeId::type>(77))}, settings, nullptr);
        });
        EXPECT_EQ(std::vector<std::string>{"77"}, numbered.m_params);
    }

    /// The offsets of a one-column string batch's message overwritten: the batch announces
    /// values it does not hold.
    std::string StringBatchWithBadOffsets()
    {
        auto batch = arrow::RecordBatch::Make(arrow::schema({arrow::field("v", arrow::utf8())}), 3, {Strings({"ab", "cd", "ef"})});
        std::string message = BatchMessage(*batch);
        // The offsets 0, 2, 4, 6 are the only place of the message with these 16 bytes.
        const std::string offsets("\0\0\0\0\2\0\0\0\4\0\0\0\6\0\0\0", 16);
        // If the bytes were not found, the replace below would throw, since npos lies beyond the
        // end of the message.
        const std::size_t at = message.find(offsets);
        EXPECT_NE(std::string::npos, at);
        // The offsets become 0, 5, 1, 6, so row 1 would run from 5 back to 1 and have a length of
        // -4. The first and last offsets are unchanged, which means that comparing only the ends
        // with the size of the text finds nothing wrong.
        const std::string bad("\0\0\0\0\5\0\0\0\1\0\0\0\6\0\0\0", 16);
        // Sixteen bytes replace sixteen, so the sizes and positions recorded in the message's
        // header still hold and reading gets as far as the offsets.
        message.replace(at, 16, bad);
        return message;
    }

    /// A batch of in_rows texts "ab" whose offset of row in_row goes past the next one (the
    /// checks go 64 offsets a step, then one by one).
    std::string LongStringBatchWithBadOffsets(std::int32_t in_rows, std::int32_t in_row)
    {
        // With every text two bytes long, the offset of row r is 2r, which makes the place to
        // change easy to compute.
        std::vector<std::optional<std::string>> values(static_cast<std::size_t>(in_rows), std::string("ab"));
        auto batch = arrow::RecordBatch::Make(arrow::schema({arrow::field("v", arrow::utf8())}), in_rows, {Strings(values)});
        std::string message = BatchMessage(*batch);
        // For row 130 the search is for 258, 260, 262. Three neighbours mark the place better than
        // one number, which could also occur elsewhere in the message. in_row has to lie between 1
        // and in_rows - 1, so that both neighbours exist.
        const std::int32_t around[3] = {2 * (in_row - 1), 2 * in_row, 2 * (in_row + 1)};
        const std::size_t at = message.find(std::string(reinterpret_cast<const char*>(around), sizeof(around)));
        EXPECT_NE(std::string::npos, at);
        // One more than the following offset: for row 130 this is 263 against 262, giving that row
        // a length of -1.
        const std::int32_t bad = 2 * (in_row + 1) + 1;
        // Only the middle of the three offsets is overwritten, hence the step of four bytes from
        // the place found.
        message.replace(at + sizeof(std::int32_t), sizeof(bad), std::string(reinterpret_cast<const char*>(&bad), sizeof(bad)));
        return message;
    }

    TEST(TolvaArrowRowSetBuffer, HostileBatchesFailCleanly)
    {
        // A lambda that returns a new vector each time, for the cases that describe a single text
        // column.
        const auto strings = [] { return std::vector<thrift::TColumnDesc>{Desc("v", thrift::TTypeId::STRING_TYPE)}; };
        const auto twoInts = arrow::RecordBatch::Make(arrow::schema({arrow::field("a", arrow::int32()), arrow::field("b", arrow::int32())}),
                                                      1, {Int32s({1}), Int32s({2})});
        const auto int64s = arrow::RecordBatch::Make(arrow::schema({arrow::field("n", arrow::int64())}), 1,
                                                     {ArrowOk(arrow::MakeArrayFromScalar(arrow::Int64Scalar(5), 1))});
        // Large strings have 64-bit offsets. Read as an ordinary string array with 32-bit offsets,
        // they would give wrong positions, so the type has to be refused although both hold text.
        const auto largeStrings = arrow::RecordBatch::Make(
            arrow::schema({arrow::field("v", arrow::large_utf8())}), 1,
            {ArrowOk(arrow::MakeArrayFromScalar(arrow::LargeStringScalar("x"), 1))});
        struct Case
        {
            const char* m_what;
            std::vector<thrift::TColumnDesc> m_columns;
            // Puts the bad data into the buffer. The error may come from this step or from the
            // stepping afterwards, so the loop below runs both inside one CatchError.
            std::function<void(ArrowBufferFixture&)> m_feed;
            const char* m_key;
        };
        // The row count 0x100000003 is 2^32 + 3. Cut to 32 bits it becomes 3, exactly the rows in
        // the batch, so it has to be checked for range before it is narrowed and compared. The bad
        // offset at row 63 is compared with offset 64, which tests the border between two runs of
        // 64.
        const Case cases[] = {
            {"rowCount above the batch's rows", CountingColumns(),
             [](ArrowBufferFixture& f) { f.InlineBatches({{BatchMessage(*CountingBatch(0, 3)), 4}}); },
             "TolvaArrowBatchRowCountMismatch"},
            {"rowCount below the batch's rows", CountingColumns(),
             [](ArrowBufferFixture& f) { f.InlineBatches({{BatchMessage(*CountingBatch(0, 3)), 1}}); },
             "TolvaArrowBatchRowCountMismatch"},
            {"negative rowCount", CountingColumns(),
             [](ArrowBufferFixture& f) { f.InlineBatches({{BatchMessage(*CountingBatch(0, 3)), -3}}); },
             "TolvaArrowRowCountOutOfRange"},
            {"rowCount beyond 32 bits", CountingColumns(),
             [](ArrowBufferFixture& f) { f.InlineBatches({{BatchMessage(*CountingBatch(0, 3)), 0x100000003LL}}); },
             "TolvaArrowRowCountOutOfRange"},
            {"not an Arrow message", CountingColumns(), [](ArrowBufferFixture& f) { f.InlineBatches({{"garbage bytes!", 1}}); },
             "TolvaArrowRecordDeserializationError"},
            {"cut message", CountingColumns(),
             [](ArrowBufferFixture& f) {
                 // Half a message can still begin with a valid header, so a reader that looks only
                 // at the start would accept it and then run past the end of the body.
                 const std::string message = BatchMessage(*CountingBatch(0, 100));
                 f.InlineBatches({{message.substr(0, message.size() / 2), 100}});
             },
             "TolvaArrowRecordDeserializationError"},
            {"corrupt LZ4", CountingColumns(),
             [](ArrowBufferFixture& f) {
                 // The helper builds a page with one batch, whose bytes and LZ4 flag are then set
                 // by hand. Going through the helper's own compression would produce a valid
                 // frame.
                 f.InlineBatches({{"x", 1}});
                 f.Page().arrowBatches[0].batch = "not a frame at all";
                 f.m_buffer->m_isLZ4Compressed = true;
             },
             "DSLZ4FDecompressionError"},
            {"offsets out of order", strings(), [](ArrowBufferFixture& f) { f.InlineBatches({{StringBatchWithBadOffsets(), 3}}); },
             "TolvaArrowRecordDeserializationError"},
            {"offsets out of order in the second 64", strings(),
             [](ArrowBufferFixture& f) { f.InlineBatches({{LongStringBatchWithBadOffsets(200, 130), 200}}); },
             "TolvaArrowRecordDeserializationError"},
            {"offsets out of order at the last row", strings(),
             [](ArrowBufferFixture& f) { f.InlineBatches({{LongStringBatchWithBadOffsets(200, 199), 200}}); },
             "TolvaArrowRecordDeserializationError"},
            {"offsets out of order at row 63", strings(),
             [](ArrowBufferFixture& f) { f.InlineBatches({{LongStringBatchWithBadOffsets(128, 63), 128}}); },
             "TolvaArrowRecordDeserializationError"},
            {"file column of another type", CountingColumns(),
             [&](ArrowBufferFixture& f) {
                 // A result file carries its own schema, so its types have to be compared with the
                 // described columns. Here the file holds 64-bit integers where INT is described,
                 // and reading them as 32-bit values would give wrong numbers.
                 f.Arrow().ReceiveResultFile(std::make_unique<std::string>(Stream(int64s->schema(), {int64s})), 0, 1, 0);
             },
             "TolvaArrowColumnTypeMismatch"},
            {"file of large strings", strings(),
             [&](ArrowBufferFixture& f) {
                 f.Arrow().ReceiveResultFile(std::make_unique<std::string>(Stream(largeStrings->schema(), {largeStrings})), 0, 1, 0);
             },
             "TolvaArrowColumnTypeMismatch"},
            {"file with a missing column", {Desc("a", thrift::TTypeId::INT_TYPE), Desc("b", thrift::TTypeId::INT_TYPE), Desc("c", thrift::TTypeId::INT_TYPE)},
             [&](ArrowBufferFixture& f) {
                 // Three columns are described and the file holds two, so a retriever for the
                 // third would have no array to read.
                 f.Arrow().ReceiveResultFile(std::make_unique<std::string>(Stream(twoInts->schema(), {twoInts})), 0, 1, 0);
             },
             "TolvaArrowColumnCountMismatch"},
            {"file that is no stream", CountingColumns(),
             [](ArrowBufferFixture& f) { f.Arrow().ReceiveResultFile(std::make_unique<std::string>("no stream"), 0, 1, 0); },
             "TolvaArrowRecordDeserializationError"},
            {"file with a negative row count", CountingColumns(),
             [](ArrowBufferFixture& f) { f.Arrow().ReceiveResultFile(std::make_unique<std::string>(), 0, -1, 0); },
             "TolvaArrowRowCountOutOfRange"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            ArrowBufferFixture fixture(c.m_columns);
            const RaisedError raised = CatchError([&] {
                c.m_feed(fixture);
                fixture.SubPages();
            });
            EXPECT_EQ(c.m_key, raised.m_key);
            // After a failure no array may remain reachable, or a retriever could read data that
            // did not pass the checks.
            EXPECT_EQ(nullptr, fixture.Arrow().GetArrowColumn(0));
            // The buffer stays usable for the next row set.
            if (c.m_columns.size() == 1 && c.m_columns[0].typeDesc.types[0].primitiveEntry.type == thrift::TTypeId::INT_TYPE)
            {
                fixture.InlineBatches({{BatchMessage(*CountingBatch(3, 2)), 2}});
                EXPECT_EQ((Pages{{0, 2, 3}}), fixture.SubPages());
            }
        }
    }

    TEST(TolvaArrowRowSetBuffer, MissingColumnDescriptionsAndBitmapsPastTheEnd)
    {
        // No columns are described, so there is nothing to build a schema from. The error is
        // raised while the batches are handed over, before any stepping.
        ArrowBufferFixture fixture({});
        const RaisedError raised = CatchError([&] { fixture.InlineBatches({{BatchMessage(*CountingBatch(0, 1)), 1}}); });
        EXPECT_EQ("TolvaResultSetMetadataNotAvailableForDeserialization", raised.m_key);

        ArrowBufferFixture withNulls({Desc("n", thrift::TTypeId::INT_TYPE), Desc("m", thrift::TTypeId::INT_TYPE)});
        auto batch = arrow::RecordBatch::Make(arrow::schema({arrow::field("n", arrow::int32()), arrow::field("m", arrow::int32())}), 3,
                                              {Int32s({1, std::nullopt, 3}), Int32s({1, 2, 3})});
        withNulls.InlineBatches({{BatchMessage(*batch), 3}});
        ASSERT_TRUE(withNulls.m_buffer->MoveToNextNonEmptySubPage());
        // The bitmap is read from the lowest bit upwards: 5 is binary 101, so rows 0 and 2 have
        // values and row 1 is NULL.
        EXPECT_EQ(std::string(1, '\x05'), withNulls.Arrow().GetColumnNullBitmap(0));
        // A column without NULLs gives an empty bitmap, and so does a column number past the end,
        // as the next two checks show. An empty result therefore does not tell a caller that the
        // column exists.
        EXPECT_EQ("", withNulls.Arrow().GetColumnNullBitmap(1));
        EXPECT_EQ("", withNulls.Arrow().GetColumnNullBitmap(2));
        EXPECT_EQ("", withNulls.Arrow().GetColumnNullBitmap(65535));
        // Says how the bits are to be read: a set bit means a value is present. HiveServer2's own
        // null bitmaps use a set bit for NULL, so a reader that ignores this flag would swap the
        // two.
        EXPECT_TRUE(withNulls.m_buffer->m_isArrowValidityBitmap);
    }

    /// Three values of a builder's type, the one in row 1 NULL.
    template <typename Builder>
    std::shared_ptr<arrow::Array> NullInRowOne(Builder&& io_builder, const std::vector<typename std::decay_t<Builder>::value_type>& in_values)
    {
        // The flags cover exactly three rows, so in_values must hold three entries. The middle one
        // merely fills its slot, because its flag marks the row as NULL.
        EXPECT_TRUE(io_builder.AppendValues(in_values, std::vector<bool>{true, false, true}).ok());
        return ArrowOk(io_builder.Finish());
    }

    /// A batch of every copied kind with a NULL in row 1.
    std::shared_ptr<arrow::RecordBatch> EveryKindBatch(std::int32_t in_dateDays, std::int64_t in_micros)
    {
        arrow::BinaryBuilder bin;
        // The length is given explicitly because the value starts with a zero byte, at which a
        // plain C string would end. It also shows whether the copy keeps zero bytes.
        EXPECT_TRUE(bin.Append(std::string("\0\1", 2)).ok());
        EXPECT_TRUE(bin.AppendNull().ok());
        EXPECT_TRUE(bin.Append("z").ok());
        // These fields, the arrays below and EveryKindColumns have to keep the same order, since
        // columns are matched by position.
        const auto schema = arrow::schema({arrow::field("b", arrow::boolean()), arrow::field("t", arrow::int8()),
                                           arrow::field("s", arrow::int16()), arrow::field("i", arrow::int32()),
                                           arrow::field("l", arrow::int64()), arrow::field("f", arrow::float32()),
                                           arrow::field("d", arrow::float64()), arrow::field("v", arrow::utf8()),
                                           arrow::field("bin", arrow::binary()), arrow::field("dt", arrow::date32()),
                                           arrow::field("ts", arrow::time64(arrow::TimeUnit::MICRO))});
        // Only row 0 of the last two columns depends on the arguments: in_dateDays counts days
        // from 1970-01-01, and in_micros is a number of microseconds. Row 2 of the timestamp
        // column is always 1500000.
        return arrow::RecordBatch::Make(
            schema, 3,
            {NullInRowOne(arrow::BooleanBuilder(), {true, false, true}), NullInRowOne(arrow::Int8Builder(), {-1, 0, 7}),
             NullInRowOne(arrow::Int16Builder(), {-300, 0, 300}), Int32s({42, std::nullopt, -42}),
             NullInRowOne(arrow::Int64Builder(), {1LL << 40, 0, -5}), NullInRowOne(arrow::FloatBuilder(), {1.5f, 0, -2.25f}),
             NullInRowOne(arrow::DoubleBuilder(), {0.1, 0, 1e300}), Strings({"abc", std::nullopt, ""}), ArrowOk(bin.Finish()),
             NullInRowOne(arrow::Date32Builder(), {in_dateDays, 0, 0}),
             NullInRowOne(arrow::Time64Builder(arrow::time64(arrow::TimeUnit::MICRO), arrow::system_memory_pool()),
                          {in_micros, 0, 1500000})});
    }

    // The server-side descriptions for EveryKindBatch, in the same order. FLOAT, DATE and
    // TIMESTAMP are worth noting, as their copies land in columns of another type.
    std::vector<thrift::TColumnDesc> EveryKindColumns()
    {
        return {Desc("b", thrift::TTypeId::BOOLEAN_TYPE), Desc("t", thrift::TTypeId::TINYINT_TYPE),
                Desc("s", thrift::TTypeId::SMALLINT_TYPE), Desc("i", thrift::TTypeId::INT_TYPE),
                Desc("l", thrift::TTypeId::BIGINT_TYPE),   Desc("f", thrift::TTypeId::FLOAT_TYPE),
                Desc("d", thrift::TTypeId::DOUBLE_TYPE),   Desc("v", thrift::TTypeId::VARCHAR_TYPE),
                Desc("bin", thrift::TTypeId::BINARY_TYPE), Desc("dt", thrift::TTypeId::DATE_TYPE),
                Desc("ts", thrift::TTypeId::TIMESTAMP_TYPE)};
    }

    TEST(TolvaArrowRowSetBuffer, PagesAreCopiedIntoColumnsWhenAsked)
    {
        ArrowBufferFixture fixture(EveryKindColumns(), true);
        // Set before the batches are handed over, because the schema they are read with depends on
        // it. The batch holds time64 values, which would not fit a timestamp column described as
        // text.
        fixture.m_settings.m_isTimestampAsArrow = true;
        fixture.InlineBatches({{BatchMessage(*EveryKindBatch(-1, 0)), 3}});
        ASSERT_TRUE(fixture.m_buffer->MoveToNextNonEmptySubPage());
        // A reference into the page itself: copying puts the columns beside the Arrow batches in
        // the same row set, where the columnar retrievers look for them.
        const std::vector<thrift::TColumn>& columns = fixture.Page().columns;
        ASSERT_EQ(11u, columns.size());
        // NULL rows keep a slot in the values, here false and in the next column 0, so that a row
        // number works as an index into the values and into the bitmap alike.
        EXPECT_EQ((std::vector<bool>{true, false, true}), columns[0].boolVal.values);
        EXPECT_EQ((std::vector<std::int8_t>{-1, 0, 7}), columns[1].byteVal.values);
        EXPECT_EQ(-300, columns[2].i16Val.values[0]);
        EXPECT_EQ(42, columns[3].i32Val.values[0]);
        EXPECT_EQ(1LL << 40, columns[4].i64Val.values[0]);
        // HiveServer2 has no column type for single precision, so FLOAT is widened into doubleVal.
        // Both 1.5 and -2.25 are exact in binary, which is why they can be compared for equality.
        EXPECT_EQ(1.5, columns[5].doubleVal.values[0]);
        EXPECT_EQ(-2.25, columns[5].doubleVal.values[2]);
        EXPECT_EQ(1e300, columns[6].doubleVal.values[2]);
        EXPECT_EQ("abc", columns[7].stringVal.values[0]);
        EXPECT_EQ(std::string("\0\1", 2), columns[8].binaryVal.values[0]);
        // Day -1 is the day before 1970-01-01. Rounding or an unsigned conversion would give a
        // different date.
        EXPECT_EQ("1969-12-31", columns[9].stringVal.values[0]);
        // No fraction is written when the microseconds are zero, while row 2 with 1500000 gives
        // one second and six digits, ".500000".
        EXPECT_EQ("1970-01-01 00:00:00", columns[10].stringVal.values[0]);
        EXPECT_EQ("1970-01-01 00:00:01.500000", columns[10].stringVal.values[2]);
        // Thrift records in __isset which member of a column was filled. The selection below
        // depends on these flags, as would any reader that has only the column to go by.
        EXPECT_TRUE(columns[0].__isset.boolVal && columns[5].__isset.doubleVal && columns[7].__isset.stringVal &&
                    columns[8].__isset.binaryVal);
        for (const thrift::TColumn& column : columns)
        {
            // Arrow's sense: rows 0 and 2 present, row 1 NULL.
            const std::string& nulls = column.__isset.boolVal     ? column.boolVal.nulls
                                       : column.__isset.byteVal   ? column.byteVal.nulls
                                       : column.__isset.i16Val    ? column.i16Val.nulls
                                       : column.__isset.i32Val    ? column.i32Val.nulls
                                       : column.__isset.i64Val    ? column.i64Val.nulls
                                       : column.__isset.doubleVal ? column.doubleVal.nulls
                                       : column.__isset.binaryVal ? column.binaryVal.nulls
                                                                  : column.stringVal.nulls;
            EXPECT_EQ(std::string(1, '\x05'), nulls);
        }
    }

    TEST(TolvaArrowRowSetBuffer, ColumnCopyOfLaterBatchesAndSlices)
    {
        Kelvo::Support::CriticalSection locks[3];
        TolvaSettings settings(&locks[0], &locks[1], &locks[2]);
        const std::vector<thrift::TColumnDesc> columns = {Desc("n", thrift::TTypeId::INT_TYPE)};
        thrift::TRowSet rows;
        // Each call writes from row 0 over what is already in rows, so one row set can be used for
        // batch after batch.
        TolvaArrowRowSetBuffer::ConvertRecordBatchToColumns(rows, columns, CountingBatch(0, 5), settings, nullptr);
        const auto three = arrow::RecordBatch::Make(CountingBatch(0, 1)->schema(), 3, {Int32s({7, std::nullopt, 9})});
        TolvaArrowRowSetBuffer::ConvertRecordBatchToColumns(rows, columns, three, settings, nullptr);
        // The batch of three overwrites rows 0 to 2, and the values 3 and 4 of the earlier batch
        // of five stay behind. The size of the vector is therefore not the number of rows; the
        // batch's own row count has to be used.
        EXPECT_EQ((std::vector<std::int32_t>{7, 0, 9, 3, 4}), rows.columns[0].i32Val.values);
        EXPECT_EQ(std::string(1, '\x05'), rows.columns[0].i32Val.nulls);
        TolvaArrowRowSetBuffer::ConvertRecordBatchToColumns(rows, columns, CountingBatch(1, 2), settings, nullptr);
        // A batch without NULLs has to clear the bitmap of the one before. Left in place, the old
        // one would turn row 1 into NULL.
        EXPECT_EQ("", rows.columns[0].i32Val.nulls);

        // A slice starting at row 1 of (7, NULL, 9): its rows are NULL and 9.
        TolvaArrowRowSetBuffer::ConvertRecordBatchToColumns(rows, columns, three->Slice(1), settings, nullptr);
        // The slice shares the arrays of the full batch and starts one row in, so both values and
        // validity bits have to be moved by that offset. The bitmap becomes binary 10: row 0 NULL,
        // row 1 present.
        EXPECT_EQ(9, rows.columns[0].i32Val.values[1]);
        EXPECT_EQ(std::string(1, '\x02'), rows.columns[0].i32Val.nulls);

        // A batch with fewer arrays than columns names the first missing column.
        const std::vector<thrift::TColumnDesc> two = {Desc("n", thrift::TTypeId::INT_TYPE), Desc("m", thrift::TTypeId::INT_TYPE)};
        const RaisedError missing = CatchError([&] {
            TolvaArrowRowSetBuffer::ConvertRecordBatchToColumns(rows, two, CountingBatch(0, 1), settings, nullptr);
        });
        EXPECT_EQ("TolvaNullArrowError", missing.m_key);
        // The parameter is the position of the missing column, counted from 0.
        EXPECT_EQ(std::vector<std::string>{"1"}, missing.m_params);
        // An array of another type than its column's is refused, not read.
        const RaisedError wrong = CatchError([&] {
            TolvaArrowRowSetBuffer::ConvertRecordBatchToColumns(rows, {Desc("v", thrift::TTypeId::STRING_TYPE)}, CountingBatch(0, 1),
                                                                settings, nullptr);
        });
        EXPECT_EQ("TolvaArrowColumnTypeMismatch", wrong.m_key);
    }

    TEST(TolvaArrowRowSetBuffer, SeveralInlineBatchesAreAppendedIntoColumns)
    {
        Kelvo::Support::CriticalSection locks[3];
        TolvaSettings settings(&locks[0], &locks[1], &locks[2]);
        const std::vector<thrift::TColumnDesc> columns = {Desc("n", thrift::TTypeId::INT_TYPE)};
        for (const bool lz4 : {false, true})
        {
            SCOPED_TRACE(lz4);
            thrift::TRowSet rows;
            // The NULL comes first in its batch, so in the joined column it falls on row 9, right
            // after the nine rows of the first batch.
            const auto withNull = arrow::RecordBatch::Make(CountingBatch(0, 1)->schema(), 2, {Int32s({std::nullopt, 11})});
            // Nine rows end one bit into the second byte of the bitmap, so the bits of the last
            // batch have to be shifted to rows 9 and 10 and cannot be copied bytewise. The first
            // batch has no NULLs, yet its rows need set bits in the joined bitmap. The empty batch
            // must add nothing.
            for (const auto& [batch, count] : std::vector<std::pair<std::shared_ptr<arrow::RecordBatch>, std::int64_t>>{
                     {CountingBatch(0, 9), 9}, {CountingBatch(0, 0), 0}, {withNull, 2}})
            {
                thrift::TSparkArrowBatch arrowBatch;
                arrowBatch.batch = lz4 ? Lz4Frame(BatchMessage(*batch)) : BatchMessage(*batch);
                arrowBatch.rowCount = count;
                rows.arrowBatches.push_back(arrowBatch);
            }
            const auto batchesBefore = rows.arrowBatches;
            // Unlike ConvertRecordBatchToColumns, which starts at row 0 on each call, this call
            // joins all batches of the row set into one run of rows.
            TolvaArrowRowSetBuffer::ConvertArrowBatchToColumnarDataInRowSet(rows, columns, lz4, settings, nullptr);
            ASSERT_EQ(1u, rows.columns.size());
            EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 11}), rows.columns[0].i32Val.values);
            // Rows 0 to 8 and 10 present, row 9 NULL.
            EXPECT_EQ(std::string("\xff\x05", 2), rows.columns[0].i32Val.nulls);
            // The batches must be left as they came, still compressed in the LZ4 run, so that the
            // row set can be read again.
            EXPECT_TRUE(batchesBefore == rows.arrowBatches);
        }
        thrift::TRowSet none;
        // Without batches no columns are created, not even empty ones, so a caller cannot index
        // columns by description before checking that there are any.
        TolvaArrowRowSetBuffer::ConvertArrowBatchToColumnarDataInRowSet(none, columns, false, settings, nullptr);
        EXPECT_TRUE(none.columns.empty());
    }
}
