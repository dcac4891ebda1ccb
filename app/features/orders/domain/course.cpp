#include "features/orders/domain/course.h"

#include <QRegularExpression>

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

struct CourseText {
    Course course;
    QString wire;
    QString name;
    QString withArticle;
};

const QList<CourseText> &courseTexts()
{
    static const QList<CourseText> texts{
        {Course::antipasti, u"ANTIPASTI"_s, u"Antipasti"_s, u"gli antipasti"_s},
        {Course::primi, u"PRIMI"_s, u"Primi"_s, u"i primi"_s},
        {Course::secondi, u"SECONDI"_s, u"Secondi"_s, u"i secondi"_s},
        {Course::dolci, u"DOLCI"_s, u"Dolci"_s, u"i dolci"_s},
        {Course::bevande, u"BEVANDE"_s, u"Bevande"_s, u"le bevande"_s},
    };
    return texts;
}

const CourseText &textOf(Course course)
{
    return courseTexts().at(int(course));
}

} // namespace

QString courseWire(Course course)
{
    return textOf(course).wire;
}

std::optional<Course> parseCourse(const QString &wire)
{
    for (const CourseText &text : courseTexts()) {
        if (text.wire == wire)
            return text.course;
    }
    return std::nullopt;
}

QString courseName(Course course)
{
    return textOf(course).name;
}

QString courseWithArticle(Course course)
{
    return textOf(course).withArticle;
}

const QList<Course> &allCourses()
{
    static const QList<Course> courses{Course::antipasti, Course::primi, Course::secondi, Course::dolci, Course::bevande};
    return courses;
}

Course courseForCategory(const QString &categoryName)
{
    // Looked for as word starts, first match wins: «Antipasti di mare» before «mare».
    static const QList<std::pair<QRegularExpression, Course>> words{
        {QRegularExpression(u"\\bantipast|\\bstuzzich|\\bfritti\\b"_s), Course::antipasti},
        {QRegularExpression(u"\\bprim[io]\\b|\\bpasta|\\brisott|\\bzupp|\\bminestr|\\bgnocch"_s), Course::primi},
        {QRegularExpression(u"\\bdolc|\\bdessert|\\bgelat|\\bfrutta\\b|\\bdolcett"_s), Course::dolci},
        {QRegularExpression(u"\\bbevand|\\bbibit|\\bvin[io]\\b|\\bbirr|\\bdrink|\\bcaff|\\bamar[io]\\b|\\bliquor|"
                            u"\\bcocktail|\\bacqu|\\bbar\\b"_s),
            Course::bevande},
    };
    const QString name = categoryName.toLower();
    for (const auto &[pattern, course] : words) {
        if (pattern.match(name).hasMatch())
            return course;
    }
    return Course::secondi;
}

std::optional<Course> spokenCourse(const QString &word)
{
    static const QList<std::pair<QRegularExpression, Course>> words{
        {QRegularExpression(u"^antipast[oi]$"_s), Course::antipasti},
        {QRegularExpression(u"^prim[oi]$"_s), Course::primi},
        {QRegularExpression(u"^second[oi]$"_s), Course::secondi},
        {QRegularExpression(u"^(?:dolc[ei]|dessert)$"_s), Course::dolci},
        {QRegularExpression(u"^(?:bevand[ae]|bibit[ae])$"_s), Course::bevande},
    };
    for (const auto &[pattern, course] : words) {
        if (pattern.match(word).hasMatch())
            return course;
    }
    return std::nullopt;
}

bool firedOnArrival(Course course, const QList<Course> &orderCourses)
{
    if (course == Course::bevande)
        return true;
    QList<Course> food = orderCourses;
    food.removeAll(Course::bevande);
    return food.isEmpty() || course == *std::min_element(food.cbegin(), food.cend());
}

} // namespace orvenna
