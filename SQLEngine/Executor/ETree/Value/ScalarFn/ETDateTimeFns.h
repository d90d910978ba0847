#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "SQLEngine/Common/SEServerDatePattern.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFn.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    /// The fields a date-time function reads from a timestamp.
    enum class ETTimestampField : std::int32_t
    {
        YEAR, MONTH, DAYOFMONTH, HOUR, MINUTE, SECOND, QUARTER, DAYOFWEEK, DAYOFYEAR, WEEK, WEEK_ISO
    };

    /// The integer field of a timestamp (NULL gives NULL).
    std::int32_t ETTimestampFieldOf(ETTimestampField in_field, const Support::TDWTimestamp& in_value);

    template <ETTimestampField FIELD>
    class ETTimestampFieldFnT : public ETUnaryFnT<Support::TDWTimestamp>
    {
    public:
        ETTimestampFieldFnT(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) :
            ETUnaryFnT(in_argsMetadata, std::move(in_arguments))
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            static constexpr const char* NAMES[] = {"ETYearFn", "ETMonthFn", "ETDayOfMonthFn", "ETHourFn",
                "ETMinuteFn", "ETSecondFn", "ETQuarterFn", "ETDayOfWeekFn", "ETDayOfYearFn", "ETWeekFn", "ETWeekIsoFn"};
            return Support::kelvo_wstring(NAMES[static_cast<std::int32_t>(FIELD)]);
        }

        bool RetrieveData(ETDataRequest& io_request) override;
    };

    using ETYearFn = ETTimestampFieldFnT<ETTimestampField::YEAR>;
    using ETMonthFn = ETTimestampFieldFnT<ETTimestampField::MONTH>;
    using ETDayOfMonthFn = ETTimestampFieldFnT<ETTimestampField::DAYOFMONTH>;
    using ETHourFn = ETTimestampFieldFnT<ETTimestampField::HOUR>;
    using ETMinuteFn = ETTimestampFieldFnT<ETTimestampField::MINUTE>;
    using ETSecondFn = ETTimestampFieldFnT<ETTimestampField::SECOND>;
    using ETQuarterFn = ETTimestampFieldFnT<ETTimestampField::QUARTER>;
    using ETDayOfWeekFn = ETTimestampFieldFnT<ETTimestampField::DAYOFWEEK>;
    using ETDayOfYearFn = ETTimestampFieldFnT<ETTimestampField::DAYOFYEAR>;
    using ETWeekFn = ETTimestampFieldFnT<ETTimestampField::WEEK>;
    using ETWeekIsoFn = ETTimestampFieldFnT<ETTimestampField::WEEK_ISO>;

    /// TIMESTAMPADD(interval, count, timestamp).
    class ETTimestampAddFn : public ETTernaryFnT<std::uint8_t, std::int64_t, Support::TDWTimestamp>
    {
    public:
        ETTimestampAddFn(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) :
            ETTernaryFnT(in_argsMetadata, std::move(in_arguments))
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETTimestampAddFn");
        }

        bool RetrieveData(ETDataRequest& io_request) override;
    };

    /// TIMESTAMPDIFF(interval, from, to): whole units, truncated toward zero.
    class ETTimestampDiffFn : public ETTernaryFnT<std::uint8_t, Support::TDWTimestamp, Support::TDWTimestamp>
    {
    public:
        ETTimestampDiffFn(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) :
            ETTernaryFnT(in_argsMetadata, std::move(in_arguments))
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETTimestampDiffFn");
        }

        bool RetrieveData(ETDataRequest& io_request) override;
    };

    class DSIExtExecutorContext;

    /// The current local date and time, one instant per execution: every row and every
    /// current date and time function of one execution sees the same one (the executor
    /// context's execution clock; without a context, each node's own reading, taken again
    /// after Open and Reset).
    struct ETLocalNow
    {
        std::tm m_time{};
        std::uint32_t m_nanoseconds = 0;

        /// One read of the real-time clock, converted with the process's time zone.
        static ETLocalNow Read();

        /// The execution's instant when there is a context, otherwise Read().
        static ETLocalNow ReadFor(DSIExtExecutorContext* in_context);

        /// The clock's reading in the process's time zone, to the microsecond the server's
        /// timestamps hold.
        static ETLocalNow At(const timespec& in_clock);

        Support::TDWTimestamp AsTimestamp(std::int32_t in_precision) const;
    };

    /// What a current-time function delivers.
    enum class ETNowForm : std::int32_t
    {
        DATE, TIME, TIMESTAMP
    };

    class ETCurrentFn : public ETScalarFn
    {
    public:
        ETCurrentFn(ETNowForm in_form, const char* in_name, DSIExtExecutorContext* in_context) :
            m_form(in_form), m_name(in_name), m_context(in_context)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring(m_name);
        }

        void Open() override
        {
            m_hasNow = false;
        }

        void Reset() override
        {
            m_hasNow = false;
        }

        bool RetrieveData(ETDataRequest& io_request) override;

    private:
        ETNowForm m_form;
        const char* m_name;
        DSIExtExecutorContext* m_context;
        bool m_hasNow = false;
        ETLocalNow m_now;
    };

    /// CURRENT_TIME(p) and CURRENT_TIMESTAMP(p): the fraction kept to p digits.
    class ETCurrentPrecisionFn : public ETUnaryFnT<std::int32_t>
    {
    public:
        ETCurrentPrecisionFn(
            const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata,
            ETValueListPtr in_arguments,
            ETNowForm in_form,
            DSIExtExecutorContext* in_context) :
            ETUnaryFnT(in_argsMetadata, std::move(in_arguments)),
            m_form(in_form),
            m_context(in_context)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring((ETNowForm::TIME == m_form) ? "ETCurrentTime1Fn" : "ETCurTimestamp1Fn");
        }

        void Open() override
        {
            ETUnaryFnT::Open();
            m_hasNow = false;
        }

        void Reset() override
        {
            ETUnaryFnT::Reset();
            m_hasNow = false;
        }

        bool RetrieveData(ETDataRequest& io_request) override;

    private:
        ETNowForm m_form;
        DSIExtExecutorContext* m_context;
        bool m_hasNow = false;
        ETLocalNow m_now;
    };

    /// EXTRACT(part FROM a date, time or timestamp); the factory has checked that the value
    /// type carries the part.
    template <typename TValue>
    class ETExtractFn : public ETBinaryFnT<std::uint8_t, TValue>
    {
    public:
        ETExtractFn(
            const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata,
            ETValueListPtr in_arguments,
            SEDatePart in_part) :
            ETBinaryFnT<std::uint8_t, TValue>(in_argsMetadata, std::move(in_arguments)),
            m_part(in_part)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETExtractFn");
        }

        bool RetrieveData(ETDataRequest& io_request) override;

    private:
        SEDatePart m_part;
    };
}

namespace Kelvo::SQLEngine
{
    /// DAYNAME and MONTHNAME: the server's English three-letter names ("Thu", "Feb"),
    /// whatever the process locale.
    class ETDateNameFn : public ETUnaryFnT<Support::TDWTimestamp>
    {
    public:
        ~ETDateNameFn() override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring(m_isMonth ? "ETMonthNameFn" : "ETDayNameFn");
        }

        bool RetrieveData(ETDataRequest& io_request) override;

    protected:
        ETDateNameFn(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments, bool in_isMonth);

    private:
        bool m_isMonth;
    };

    /// DAYNAME: the weekday's name.
    class ETDayNameFn : public ETDateNameFn
    {
    public:
        ETDayNameFn(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) :
            ETDateNameFn(in_argsMetadata, std::move(in_arguments), false)
        {
        }
    };

    /// MONTHNAME: the month's name.
    class ETMonthNameFn : public ETDateNameFn
    {
    public:
        ETMonthNameFn(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) :
            ETDateNameFn(in_argsMetadata, std::move(in_arguments), true)
        {
        }
    };

    /// DATE_FORMAT(timestamp, pattern): the server's pattern letters (SEReadServerDatePattern),
    /// the last pattern read kept for the rows that follow with the same one.
    class ETDateFormatFn : public ETBinaryFnT<Support::TDWTimestamp, std::uint8_t>
    {
    public:
        ETDateFormatFn(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments);
        ~ETDateFormatFn() override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETDateFormatFn");
        }

        bool RetrieveData(ETDataRequest& io_request) override;

    private:
        std::u32string m_pattern;
        std::vector<SEServerDatePart> m_parts;
        bool m_hasParts = false;
    };
}
