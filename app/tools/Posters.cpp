#include "app/tools/Posters.h"

#include "app/CZephonDoc.h"
#include "engine/IterDataBase.h"

namespace app {

PosterSource PosterSourceOf(CZephonDoc& doc) {
  PosterSource source;
  source.calculator = &doc.GetCalculator();
  source.location = &doc.Location();
  engine::IterDataInterface* grid = doc.Grid();
  auto* base = static_cast<engine::IterDataBase*>(grid);
  source.grid = grid;
  source.gridWidth = base->Width();
  source.gridHeight = base->Height();
  source.limit = base->EffectiveLimit();
  source.mapping = base->Colours().record;
  if (const uint8_t* table = grid->ColourTable()) {
    source.byteTable.assign(table - 20001, table + 20001);
  }
  const framework::ColourTableEntry* colours = doc.DisplayBitmap()->GetColourTable();
  for (size_t i = 0; i < source.palette.size(); ++i) {
    const framework::ColourTableEntry& c = colours[i];
    source.palette[i] =
        engine::Colour(c.blue) | engine::Colour(c.green) << 8 | engine::Colour(c.red) << 16;
  }
  return source;
}

}  // namespace app
