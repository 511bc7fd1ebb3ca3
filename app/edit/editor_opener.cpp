#include "app/edit/editor_opener.h"

#include <exception>

#include "app/catalogue_datasets.h"
#include "app/edit/editor_variant.h"
#include "app/edit/entry_editor.h"
#include "app/edit/entry_tables.h"
#include "app/exchange/exchange_commands.h"
#include "app/main/form1.h"
#include "app/main/send_window.h"
#include "app/platform_services.h"

namespace hv {

void InstallEntryEditors(TForm1& form, CatalogueDatasets& catalogue) {
  form.OpenEditor = [&form, &catalogue](ViewCode view, int id) {
    const TEditorVariant* variant = EditorVariantOfView(view);
    if (variant == nullptr) return;
    PlatformServices& services = *form.Services;
    {
      TEntryTables tables;
      try {
        tables = EntryTablesOf(catalogue, *variant);
        if (!tables.Complete() || !tables.entry->Locate(id)) return;
        // The caller puts the entry into edit state; the editor works on that row.
        tables.entry->Edit();
      } catch (const std::exception& e) {
        services.ShowError(&form, QString::fromUtf8(e.what()));
        return;
      }
      TEditorHooks hooks;
      // The send window works on the entry row the editor stands on.
      hooks.send = [entry = tables.entry, &services](QWidget* parent, int, int) {
        TSendWindow window(*entry, services, parent);
        services.ExecModal(window);
      };
      AddExchangeHooks(hooks, form, catalogue);
      const std::shared_ptr<TableRows> entry = tables.entry;
      try {
        TEntryEditor editor(*variant, std::move(tables), services, std::move(hooks), &form);
        form.ExecModal(editor);
      } catch (const std::exception& e) {
        // A row the editor cannot read (a damaged page): the engine's message, no editor,
        // and the row out of edit state again.
        services.ShowError(&form, QString::fromUtf8(e.what()));
        try {
          if (entry->Editing()) entry->Cancel();
        } catch (const std::exception& cancel) {
          services.ShowError(&form, QString::fromUtf8(cancel.what()));
        }
      }
    }
    form.RefreshListOn(view, id);
  };
}

}  // namespace hv
