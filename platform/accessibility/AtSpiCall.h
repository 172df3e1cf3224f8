/*
 * Sends method calls over a D-Bus connection and turns each reply into a status with its arguments
 * or error name. The clock starts at construction, and invoke, property and invokeAll each get
 * only the milliseconds still left, so a slow call shortens those after it. Once the time is used
 * up they answer cannotComplete without sending. Two counters shared with the owner tell messages
 * sent from blocking waits.
 */
#pragma once

#include "platform/accessibility/AtSpiAccessibilityTable.h"
#include "platform/accessibility/AtSpiReplies.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>

#include <atomic>

namespace vanto {

// D-Bus calls that together stay within one messaging time-out.
class AtSpiAccessibilityTable::Call {
public:
    struct Answer {
        Answer() = default;
        Answer(std::int32_t status, QList<QVariant> args, QString errorName = {})
            : status(status)
            , args(std::move(args))
            , errorName(std::move(errorName))
        {
        }
        // Starts as failure, so an answer nobody filled in cannot pass for a success.
        std::int32_t status = AXError::failure;
        QList<QVariant> args;
        QString errorName;
    };

    // Rounds up and keeps at least one millisecond: 0.25 s gives 250 ms, 0.0004 s gives 1 ms, and
    // zero or less also gives 1 ms.
    Call(QDBusConnection bus, float seconds, std::atomic<quint64> &counter, std::atomic<quint64> &roundTrips)
        : m_bus(std::move(bus))
        , m_counter(&counter)
        , m_roundTrips(&roundTrips)
        , m_totalMs(std::max(1, static_cast<int>(std::ceil(double(seconds) * 1000))))
    {
        m_timer.start();
    }

    int remainingMs() const { return m_totalMs - static_cast<int>(m_timer.elapsed()); }
    // Counts the message but no round trip: invokeAll counts one for its whole batch. Pass a
    // positive ms, since Qt takes -1 for its default time-out.
    QDBusPendingCall asyncInvoke(const QDBusMessage &request, int ms)
    {
        ++*m_counter;
        return m_bus.asyncCall(request, ms);
    }

    QDBusMessage message(const QString &service, const QString &path, const QString &interface, const QString &method,
                         const QList<QVariant> &args = {}) const
    {
        auto request = QDBusMessage::createMethodCall(service, path, interface, method);
        request.setArguments(args);
        return request;
    }

    Answer invoke(const QString &service, const QString &path, const QString &interface, const QString &method,
                  const QList<QVariant> &args = {})
    {
        const int ms = remainingMs();
        // Besides saving a useless call, this keeps a negative remainder from reaching Qt, where
        // -1 means the much longer default time-out.
        if (ms <= 0)
            return {AXError::cannotComplete, {}};
        ++*m_counter;
        ++*m_roundTrips;
        const auto reply = m_bus.call(message(service, path, interface, method, args), QDBus::Block, ms);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return {atspi::statusOf(reply), {}, reply.errorName()};
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {AXError::failure, {}};
        return {AXError::success, reply.arguments()};
    }

    QString busName() const { return m_bus.name(); }

    // The requests sent at once and their answers in the same order, within what is left.
    QList<Answer> invokeAll(const QList<QDBusMessage> &requests)
    {
        const int ms = remainingMs();
        QList<Answer> answers;
        if (ms <= 0) {
            answers.fill(Answer{AXError::cannotComplete, {}}, requests.size());
            return answers;
        }
        // A bus refuses a connection more pending replies than its limit (128 by default): a
        // wide walk sends its reads in batches under it.
        constexpr qsizetype maxPending = 64;
        // With 130 requests the batches hold 64, 64 and 2, which adds 130 to the message counter
        // and 3 to the round trips. Time is measured afresh before each later batch.
        for (qsizetype first = 0; first < requests.size(); first += maxPending) {
            const int left = first == 0 ? ms : remainingMs();
            const qsizetype count = std::min(maxPending, requests.size() - first);
            // Unsent requests still get an answer each, so that answers[i] belongs to requests[i]
            // whatever the clock did.
            if (left <= 0) {
                for (qsizetype i = 0; i < count; ++i)
                    answers.append(Answer{AXError::cannotComplete, {}});
                continue;
            }
            ++*m_roundTrips;
            QList<QDBusPendingCall> pending;
            for (qsizetype i = first; i < first + count; ++i)
                pending.append(asyncInvoke(requests[i], left));
            // Waiting in sending order keeps the answers in request order. The calls run side by
            // side under the same time-out, so their waits overlap instead of adding up.
            for (auto &call : pending) {
                call.waitForFinished();
                const auto reply = call.reply();
                if (reply.type() == QDBusMessage::ErrorMessage)
                    answers.append(Answer{atspi::statusOf(reply), {}, reply.errorName()});
                else if (reply.type() != QDBusMessage::ReplyMessage)
                    answers.append(Answer{AXError::failure, {}});
                else
                    answers.append(Answer{AXError::success, reply.arguments()});
            }
        }
        return answers;
    }

    Answer property(const AccessibilityElement &element, const QString &interface, const QString &name)
    {
        auto answer = invoke(element.service, element.path, atspi::propertiesInterface, QStringLiteral("Get"),
                             {interface, name});
        if (answer.status == AXError::success) {
            // Get returns its value inside a D-Bus variant. Any other shape makes unwrapped() give
            // an invalid QVariant and becomes a failure, so on success args holds exactly one
            // plain value.
            if (answer.args.size() != 1 || !atspi::unwrapped(answer.args[0]).isValid())
                return {AXError::failure, {}};
            answer.args = {atspi::unwrapped(answer.args[0])};
        }
        return answer;
    }

private:
    QDBusConnection m_bus;
    // Only the addresses are kept: both counters must outlive this object.
    std::atomic<quint64> *m_counter;
    std::atomic<quint64> *m_roundTrips;
    QElapsedTimer m_timer;
    int m_totalMs;
};

} // namespace vanto
