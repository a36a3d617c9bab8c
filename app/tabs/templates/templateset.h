#pragma once

#include "foundation/plistvalue.h"
#include "foundation/result.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// A named set of templates, kept whole in one property-list file of the application's support
// folder and seeded from a resource of the application: the region palette's templates and the
// plug-in group templates. Single templates travel as files of their own extension. The kind says
// what differs between the two.
class TemplateSet final
{
public:
    struct Kind
    {
        QString fileName;     // in the support folder
        QString seedResource; // the application's resource of the same content
        QString extension;    // of one exported template
        // Whether a value is a template of this kind (a dictionary, a list of group dictionaries).
        std::function<bool(const PlistValue &)> isTemplate;
    };

    // The template that may be applied but never updated or deleted.
    static constexpr QLatin1StringView kDefaultName{"Default"};

    explicit TemplateSet(Kind kind);

    const Kind &kind() const { return m_kind; }
    // The file; empty when there is no support folder, and then nothing is read or written.
    QString path() const;

    // When the file does not exist yet: the seed's templates (none when it does not parse) are
    // written to it. Nothing happens without a seed.
    Result<void> installDefaults();
    // The file's templates, when it holds a dictionary; otherwise the set stays as it was.
    void load();

    const PlistDict &templates() const { return m_templates; }
    // Sorted ascending without regard to case.
    QStringList names() const;
    bool contains(const QString &name) const { return m_templates.contains(name); }
    PlistValue value(const QString &name) const { return m_templates.value(name); }

    // Each change rewrites the whole file; one that cannot be written is taken back, so the set
    // always says what the file holds.
    Result<void> store(const QString &name, const PlistValue &value);
    Result<void> remove(const QString &name);
    Result<void> save() const;

    // An exported template: the file's name without its extension, and its content. None when the
    // extension is not the kind's (in any case), or the file cannot be read, is no property list or
    // holds no template of this kind.
    std::optional<std::pair<QString, PlistValue>> readExported(const QString &file) const;
    Result<void> writeExported(const QString &file, const PlistValue &value) const;

private:
    Kind m_kind;
    PlistDict m_templates;
};
