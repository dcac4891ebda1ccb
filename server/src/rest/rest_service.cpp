#include "rest/rest_service.h"

#include "http/http_server.h"
#include "policy/memberships.h"
#include "rest/rest_call.h"
#include "rest/rest_errors.h"
#include "rest/row_reader.h"
#include "rest/sql_builder.h"

#include <QCoro/QCoroFuture>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

const QString prefix = u"/rest/v1/"_s;

QStringList preferences(const HttpRequest &request)
{
    QStringList out;
    for (const QByteArray &part : request.header("prefer").split(','))
        out.append(QString::fromUtf8(part.trimmed()));
    return out;
}

// The reply to the error that ended a call.
HttpResponse failureReply(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const RestError &error) {
        return error.toResponse();
    } catch (const SqlError &error) {
        const RestError reply = restErrorOf(error);
        if (reply.status >= 500)
            qWarning("data API statement failed: %s %s", error.sqlState().toUtf8().constData(), error.what());
        return reply.toResponse();
    } catch (const std::exception &error) {
        qWarning("data API call failed: %s", error.what());
        return RestError{500, u"XX000"_s, u"Internal error"_s, {}, {}}.toResponse();
    }
}

// The reply to a call, or to the error that ended it.
template <typename Answer> HttpResponse answering(Answer answer)
{
    try {
        return answer();
    } catch (const RestError &) {
        return failureReply(std::current_exception());
    } catch (const SqlError &) {
        return failureReply(std::current_exception());
    }
}

} // namespace

RestService::RestService(ServerContext &context, ReaderPool &readers)
    : m_context(context)
    , m_readers(readers)
{
}

QCoro::Task<HttpResponse> RestService::handle(HttpRequest request)
{
    std::optional<RestCall> call;
    const HttpResponse refused = answering([&] {
        call.emplace(prepare(request));
        return HttpResponse{};
    });
    if (!call)
        co_return refused;
    // Reads and writes take turns by who asks: a signed-in user, or nobody's from one address.
    const QString turn = turnOf(call->scope.caller, request.peer);
    if (request.method != "GET" && request.method != "HEAD") {
        std::optional<QFuture<HttpResponse>> writing = m_context.writes.submit<HttpResponse>(
            turn, [this, write = *call](WriteTurn &writer) { return this->write(write, writer); },
            [](std::exception_ptr failure) { return failureReply(failure); });
        if (!writing) {
            co_return RestError{429, {}, u"Too many writes waiting: wait for the answers before sending more"_s,
                u"At most %1 writes of one caller wait at once."_s.arg(WriteQueue::maxWaitingPerCaller), {}}
                .toResponse();
        }
        co_return co_await *writing;
    }

    std::optional<QFuture<HttpResponse>> reading = m_readers.submit<HttpResponse>(
        turn, [this, read = *call](Database &db) { return answering([&] { return this->read(read, db); }); });
    if (!reading) {
        co_return RestError{429, {}, u"Too many reads waiting: wait for the answers before sending more"_s,
            u"At most %1 reads of one caller wait at once."_s.arg(ReaderPool::maxWaitingPerCaller), {}}
            .toResponse();
    }
    HttpResponse reply = co_await *reading;
    if (request.method == "HEAD")
        reply.body.clear();
    co_return reply;
}

RestCall RestService::prepare(const HttpRequest &request)
{
    if (!hasValidApiKey(request, m_context.settings.publishableKey))
        throw RestError{
            401, {}, u"No API key found in request"_s, {}, u"No `apikey` request header or url param was found."_s};
    const CallerOutcome outcome = identifyCaller(request, m_context);
    if (outcome.problem != CallerProblem::none)
        throw RestError{401, u"PGRST301"_s, u"JWT could not be verified"_s, {}, {}};
    for (const QByteArray &profile : {request.header("accept-profile"), request.header("content-profile")}) {
        if (!profile.isEmpty() && profile != "public")
            throw RestError{406, u"PGRST106"_s, u"The schema must be one of the following: public"_s, {}, {}};
    }

    const QString name = request.path.startsWith(prefix) ? request.path.mid(prefix.size()) : QString();
    const TablePolicy *policy = exposedTable(name);
    const TableSchema *table = policy ? m_context.schema.table(name) : nullptr;
    if (!table)
        throw RestError{404, u"PGRST205"_s,
            u"Could not find the table 'public.%1' in the schema cache"_s.arg(name.left(80)), {}, {}};

    const QStringList prefer = preferences(request);
    RestCall call{.request = request,
        .table = *table,
        .policy = *policy,
        .scope = {outcome.caller, activeMemberships(m_context.db, outcome.caller.userId)},
        .plan = parseQueryPlan(request.query),
        .singular = request.header("accept").contains("application/vnd.pgrst.object+json"),
        .representation = prefer.contains(u"return=representation"_s),
        .exactCount = prefer.contains(u"count=exact"_s)};
    if (prefer.contains(u"resolution=merge-duplicates"_s))
        call.duplicates = RestCall::Duplicates::merge;
    else if (prefer.contains(u"resolution=ignore-duplicates"_s))
        call.duplicates = RestCall::Duplicates::ignore;
    if (call.duplicates != RestCall::Duplicates::refuse) {
        call.conflictColumns = call.plan.onConflict.isEmpty() ? QStringList{primaryKeyColumn(call.table).name}
                                                              : call.plan.onConflict.split(u',', Qt::SkipEmptyParts);
        for (QString &column : call.conflictColumns)
            column = requireColumn(call.table, column.trimmed()).name;
    }

    if (request.method == "GET" || request.method == "HEAD")
        call.representation = true;
    return call;
}

HttpResponse RestService::read(const RestCall &call, Database &db)
{
    // The levels and the count come from separate statements: one snapshot for them all.
    Transaction snapshot(db, Transaction::Kind::snapshot);
    RowReader reader(db, m_context.schema, call.scope);
    std::optional<qint64> total;
    const RowReader::JsonRows rows
        = reader.readJson(call.table, call.plan.select, call.plan.levels, {}, call.exactCount ? &total : nullptr);
    snapshot.commit();
    if (call.singular && rows.count != 1)
        throwNotSingle(rows.count);

    const qint64 offset = call.plan.levels.value(QString()).offset.value_or(0);
    const QString totalText = total ? QString::number(*total) : u"*"_s;
    const QString range
        = rows.count == 0 ? u"*/"_s + totalText : u"%1-%2/%3"_s.arg(offset).arg(offset + rows.count - 1).arg(totalText);
    // The one object of a singular read is the array's only element.
    HttpResponse reply{.status = 200, .body = call.singular ? rows.array.sliced(1, rows.array.size() - 2) : rows.array};
    reply.withHeader("Content-Range", range.toUtf8());
    return reply;
}

} // namespace orvenna::server
