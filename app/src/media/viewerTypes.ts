// The file extensions whose entries the media viewer window shows: the ones the zelvanto scheme
// serves with a type of their own (photos, audio, PDF, plain text). Any other entry comes with
// application/octet-stream, which the viewer shows as an empty window.
const shownInViewer = new Set(['jpg', 'jpeg', 'png', 'gif', 'webp', 'mp3', 'm4a', 'aac', 'ogg', 'opus', 'wav', 'pdf', 'txt']);

/** Whether the viewer window can show the file of this name (else it is offered for saving). */
export function opensInViewer(fileName: string): boolean {
  const dot = fileName.lastIndexOf('.');
  return dot >= 0 && shownInViewer.has(fileName.slice(dot + 1).toLowerCase());
}
