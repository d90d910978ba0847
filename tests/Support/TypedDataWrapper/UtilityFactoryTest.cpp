/*
 * Checks the objects UtilityFactory creates and the SingletonWrapperT that can hold them for the
 * whole process. The factory hands out its products as unique_ptrs, and a test releases two of
 * them into the wrapper, which owns them from then on. The metadata factory comes in a form with
 * two encodings and one without arguments, which takes the stored database encodings and goes
 * through the two-argument form, so a driver overrides just one. The encodings and installed
 * instances are process-wide, which is why the unset state is checked in a separate process.
 */
#include "Support/TypedDataWrapper/UtilityFactory.h"

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/SingletonWrapperT.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        /// A driver's factory that only changes the two-argument metadata factory.
        class DriverUtilityFactory : public UtilityFactory
        {
        public:
            class DriverMetadataFactory : public SqlTypeMetadataFactory
            {
            public:
                using SqlTypeMetadataFactory::SqlTypeMetadataFactory;

                // The fixed answer ignores the type, which lets a test see that this class, and
                // not its base, was asked.
                bool GetStandardSignednessDefaults(std::int16_t) override
                {
                    return false;
                }
            };

            // The return type must match the base exactly, because unique_ptrs aren't covariant;
            // the derived product converts on return. This override would also hide the form
            // without arguments, so the using declaration below brings it back.
            std::unique_ptr<SqlTypeMetadataFactory> CreateSqlTypeMetadataFactory(
                EncodingType in_charEncoding,
                EncodingType in_wideCharEncoding) override
            {
                return std::make_unique<DriverMetadataFactory>(in_charEncoding, in_wideCharEncoding);
            }

            using UtilityFactory::CreateSqlTypeMetadataFactory;
        };

        TEST(UtilityFactoryTest, OverridingTheTwoArgumentFormServesTheOtherToo)
        {
            DriverUtilityFactory factory;
            std::unique_ptr<SqlTypeMetadataFactory> metadataFactory = factory.CreateSqlTypeMetadataFactory();
            // The form called above isn't overridden, so the driver's type can appear here only if
            // the base reaches the virtual two-argument form.
            EXPECT_NE(nullptr, dynamic_cast<DriverUtilityFactory::DriverMetadataFactory*>(metadataFactory.get()));
            EXPECT_FALSE(metadataFactory->GetStandardSignednessDefaults(-6));
        }

        TEST(UtilityFactoryTest, ProductsAreNewObjects)
        {
            UtilityFactory factory;
            std::unique_ptr<SqlDataTypeUtilities> sqlUtilities = factory.CreateSqlDataTypeUtilities();
            std::unique_ptr<SqlCDataTypeUtilities> cUtilities = factory.CreateSqlCDataTypeUtilities();
            ASSERT_NE(nullptr, sqlUtilities);
            ASSERT_NE(nullptr, cUtilities);
            // The second product lives until the end of this statement while the first is still
            // held, so equal addresses would mean a shared object.
            EXPECT_NE(sqlUtilities.get(), factory.CreateSqlDataTypeUtilities().get());
            EXPECT_EQ("SQL_GUID", sqlUtilities->GetStringForSqlType(-11));

            std::unique_ptr<SqlTypeMetadataFactory> metadataFactory = factory.CreateSqlTypeMetadataFactory(ENC_LATIN1, ENC_UTF16_BE);
            EXPECT_EQ(ENC_LATIN1, metadataFactory->GetCharEncoding());
            EXPECT_EQ(ENC_UTF16_BE, metadataFactory->GetWideCharEncoding());
            EXPECT_EQ(nullptr, metadataFactory->GetConversionFlagsSource());

            std::unique_ptr<SqlCTypeMetadataFactory> cFactory = factory.CreateSqlCTypeMetadataFactory();
            // SQL C types describe the application's side, so their factory takes the application
            // encoding and not a database one.
            EXPECT_EQ(kelvo_wstring::GetAppCharEncoding(), cFactory->GetCharEncoding());

            // Installing the products as the process-wide instances.
            SingletonWrapperT<SqlDataTypeUtilities>::SetInstance(sqlUtilities.release());
            SingletonWrapperT<SqlCDataTypeUtilities>::SetInstance(cUtilities.release());
            EXPECT_EQ("SQL_C_GUID", SingletonWrapperT<SqlCDataTypeUtilities>::GetInstance()->GetStringForCType(-11));
        }

        TEST(UtilityFactoryTest, DatabaseEncodingsAsStoredNow)
        {
            // In a fresh process (the death-test child): never set means UTF-8 and UTF-8.
            GTEST_FLAG_SET(death_test_style, "threadsafe");
            // The child runs this test from its start up to this statement, so the setters below
            // must stay after it. Exit code 0 means that both encodings were UTF-8.
            EXPECT_EXIT(
                {
                    UtilityFactory factory;
                    const auto metadataFactory = factory.CreateSqlTypeMetadataFactory();
                    const bool utf8 = (ENC_UTF8 == metadataFactory->GetCharEncoding()) &&
                        (ENC_UTF8 == metadataFactory->GetWideCharEncoding());
                    std::exit(utf8 ? 0 : 1);
                },
                testing::ExitedWithCode(0),
                "");

            // These stay set when the test ends, so later tests in the same process see CP1252 and
            // UTF-16LE unless they set their own.
            kelvo_wstring::SetDatabaseCharEncoding(ENC_CP1252);
            kelvo_wstring::SetDatabaseWCharEncoding(ENC_UTF16_LE);
            UtilityFactory factory;
            const auto metadataFactory = factory.CreateSqlTypeMetadataFactory();
            EXPECT_EQ(ENC_CP1252, metadataFactory->GetCharEncoding());
            EXPECT_EQ(ENC_UTF16_LE, metadataFactory->GetWideCharEncoding());
        }

        TEST(SingletonWrapperTTest, InstallReplaceAndAsk)
        {
            // A type local to this test gives the wrapper an instance slot that no other test can
            // have filled, so it starts out empty.
            struct Counted
            {
                explicit Counted(int& io_deleted) : m_deleted(io_deleted)
                {
                }

                ~Counted()
                {
                    ++m_deleted;
                }

                // Refers to the test's local counter, so instances must be deleted before the test
                // returns; DeleteInstance below sees to that.
                int& m_deleted;
            };

            int deleted = 0;
            using Holder = SingletonWrapperT<Counted>;
            EXPECT_FALSE((nullptr != Holder::GetInstanceIfSet()));
            EXPECT_THROW(Holder::GetInstance(), std::runtime_error);
            EXPECT_THROW(Holder::SetInstance(nullptr), std::runtime_error);
            auto* first = new Counted(deleted);
            Holder::SetInstance(first);
            EXPECT_EQ(first, Holder::GetInstance());
            // Installing a second object deletes the first, which raises the count to 1.
            Holder::SetInstance(new Counted(deleted));
            EXPECT_EQ(1, deleted);
            // first now points to a deleted object and is compared as an address only. The
            // addresses differ because the new object was allocated while the old one still
            // existed.
            EXPECT_NE(first, Holder::GetInstance());
            Holder::DeleteInstance();
            EXPECT_EQ(2, deleted);
            EXPECT_FALSE((nullptr != Holder::GetInstanceIfSet()));
        }
    }
}
