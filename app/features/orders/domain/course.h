#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvenna {

// The courses of an Italian meal, in the order they reach the table. The kitchen makes
// the first course of an order at once; later ones wait until the dining room says
// «marcia». Drinks never wait.
enum class Course { antipasti, primi, secondi, dolci, bevande };

// Upper-case wire texts ("SECONDI"); an unknown text is none.
QString courseWire(Course course);
std::optional<Course> parseCourse(const QString &wire);
// "Secondi"
QString courseName(Course course);
// "i secondi", "gli antipasti", "le bevande": what follows «marcia».
QString courseWithArticle(Course course);
// Every course, in serving order.
const QList<Course> &allCourses();

// The course a dish of this category goes with when the waiter does not choose:
// «Primi piatti» and «Pasta» are primi, «Vini» and «Birre» drinks, and whatever the
// name does not tell (pizzas, «Specialità») a secondo.
Course courseForCategory(const QString &categoryName);

// A course as a cook names it, in normalised words: «secondi», «il secondo», «dolce».
std::optional<Course> spokenCourse(const QString &word);

// Which courses of a new order go to the kitchen at once: the first course it holds,
// and drinks. The others wait.
bool firedOnArrival(Course course, const QList<Course> &orderCourses);

} // namespace orvenna
