import type { Locale } from '../types';

// Spanish is the first language and the fallback of every lookup.
const es = {
  'brand.name': 'ZelvantoChat',
  'home.tagline': 'Tus zelvantos, contigo para siempre.',
  'home.open': 'Abrir un zelvanto',
  'common.opening': 'Abriendo…',
  'home.empty': 'Aún no has abierto ningún zelvanto. Abre tu primer zelvanto para guardarlo aquí.',
  'home.remove_label': 'Quitar de la biblioteca',
  'home.remove_confirm': '¿Quitar este zelvanto de la biblioteca? Se borrará la copia guardada.',
  'home.copy_replaced': 'La copia guardada ya no es este zelvanto: contiene otro. Quítalo y vuelve a abrir el archivo original.',
  'home.id_taken': 'Tu biblioteca ya tiene otro zelvanto con el mismo identificador. Quítalo primero si quieres reemplazarlo.',
  'chat.back': 'Volver a mis zelvantos',
  'chat.search': 'Buscar',
  'chat.date': 'Ir a fecha',
  'chat.settings': 'Personalizar',
  'chat.go_to_bottom': 'Ir al final',
  'chat.edited': 'editado',
  'chat.media_missing': 'Multimedia no incluida en la exportación',
  'chat.file_missing': 'Archivo no encontrado:',
  'lightbox.close': 'Cerrar',
  'audio.play': 'Reproducir',
  'audio.pause': 'Pausar',
  'search.placeholder': 'Buscar en la conversación…',
  'search.prev': 'Anterior',
  'search.next': 'Siguiente',
  'search.close': 'Cerrar búsqueda',
  'datenav.title': 'Ir a una fecha',
  'settings.name': 'Nombre',
  'settings.subtitle': 'Subtítulo',
  'settings.appearance': 'Apariencia',
  'settings.skin_hint.classic': 'Claro y familiar',
  'settings.skin_hint.zelvantochat': 'Cálido y sereno',
  'settings.classic_credit': 'Fondo con licencia:',
  'settings.outfit': 'Vestimenta',
  'settings.who_are_you': '¿Quién eres tú en esta conversación?',
  'settings.cancel': 'Cancelar',
  'settings.save': 'Guardar',
  'settings.not_stored': 'No se pudo guardar en este equipo: el cambio vale hasta que cierres ZelvantoChat.',
} as const satisfies Record<string, string>;

export type TextKey = keyof typeof es;

const en: Record<TextKey, string> = {
  'brand.name': 'ZelvantoChat',
  'home.tagline': 'Your memories, with you forever.',
  'home.open': 'Open a memory',
  'common.opening': 'Opening…',
  'home.empty': "You haven't opened any memory yet. Open your first one to save it here.",
  'home.remove_label': 'Remove from library',
  'home.remove_confirm': 'Remove this memory from the library? The saved copy will be deleted.',
  'home.copy_replaced': 'The saved copy is no longer this memory: it holds another one. Remove it and open the original file again.',
  'home.id_taken': 'Your library already holds a different memory with the same identifier. Remove it first to replace it.',
  'chat.back': 'Back to my memories',
  'chat.search': 'Search',
  'chat.date': 'Jump to date',
  'chat.settings': 'Customize',
  'chat.go_to_bottom': 'Go to bottom',
  'chat.edited': 'edited',
  'chat.media_missing': 'Media not included in the export',
  'chat.file_missing': 'File not found:',
  'lightbox.close': 'Close',
  'audio.play': 'Play',
  'audio.pause': 'Pause',
  'search.placeholder': 'Search this conversation…',
  'search.prev': 'Previous',
  'search.next': 'Next',
  'search.close': 'Close search',
  'datenav.title': 'Jump to a date',
  'settings.name': 'Name',
  'settings.subtitle': 'Subtitle',
  'settings.appearance': 'Appearance',
  'settings.skin_hint.classic': 'Bright and familiar',
  'settings.skin_hint.zelvantochat': 'Warm and calm',
  'settings.classic_credit': 'Licensed background:',
  'settings.outfit': 'Outfit',
  'settings.who_are_you': 'Which one are you in this conversation?',
  'settings.cancel': 'Cancel',
  'settings.save': 'Save',
  'settings.not_stored': 'Could not be saved on this computer: the change lasts until you close ZelvantoChat.',
};

export type TextTable = Readonly<Partial<Record<string, string>>>;
export type TextTables = Readonly<Record<Locale, TextTable>>;

export const textTables: TextTables = { es, en };

function textOf(table: TextTable | undefined, key: string): string | undefined {
  // Own keys only: a key such as "constructor" must not find a prototype member.
  return table !== undefined && Object.hasOwn(table, key) ? table[key] : undefined;
}

/** The text of `key` in `locale`, else the Spanish text, else the key itself. */
export function lookupText(locale: Locale, key: TextKey | (string & {}), tables: TextTables = textTables): string {
  return textOf(tables[locale], key) ?? textOf(tables.es, key) ?? key;
}
