// The chats the page's benchmarks open: deterministic, so runs compare.

export const words = ('hola qué tal todo bien y tú mañana vamos al cerro después del trabajo te llamo cuando llegue ' +
  'mira esta foto jajaja no puedo creerlo qué lindo día hoy está lloviendo otra vez').split(' ');

export function generator(seed) {
  return () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
}

// A deterministic mix: mostly text of varied length, some links, system lines and photos, over many days.
export function chatOf(count) {
  const random = generator(7);
  const messages = [];
  const start = Date.UTC(2023, 0, 1, 8);
  for (let i = 0; i < count; i++) {
    const at = new Date(start + i * 23 * 60 * 1000).toISOString().slice(0, 19);
    const sender = random() < 0.5 ? 'Ana' : 'Luis';
    const roll = random();
    const text = Array.from({ length: 2 + Math.floor(random() * 18) }, () => words[Math.floor(random() * words.length)]).join(' ');
    if (roll < 0.04) messages.push({ id: i, ts: at, sender: null, kind: 'system', text: 'Luis cambió el asunto del grupo' });
    else if (roll < 0.12) messages.push({ id: i, ts: at, sender, kind: 'text', text: `${text} https://example.org/a/${i}` });
    else if (roll < 0.22) messages.push({ id: i, ts: at, sender, kind: 'media', text: random() < 0.5 ? text : '', attachment: { fileName: 'foto.jpg', kind: 'image' } });
    else messages.push({ id: i, ts: at, sender, kind: 'text', text, ...(random() < 0.03 && { edited: true }) });
  }
  return { messages };
}
