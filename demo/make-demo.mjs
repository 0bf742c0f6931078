// Writes the demo keepsake's folder: manifest.json and chat.json of a made-up
// conversation between Ana and Luis (November 2023 to April 2024), the media
// it refers to (made by make-media.sh) and the carried theme "faro". The
// build seals the folder into demo.zelvanto with its own master key.
//   node make-demo.mjs <folder> <make-media.sh> <theme folder>
// The same inputs always give the same files.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const [folder, mediaScript, themeFolder] = process.argv.slice(2);
if (!folder || !mediaScript || !themeFolder) {
  console.error('usage: node make-demo.mjs <folder> <make-media.sh> <theme folder>');
  process.exit(2);
}

// mulberry32: small, seeded, and good enough to vary a made-up conversation.
let seed = 20231104;
function random() {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];

// What each of them says on an ordinary day, by time of day.
const lines = {
  morning: [
    'Buenos días ☀️', '¿Dormiste bien?', 'Voy tarde otra vez 🙈', 'Ya estoy en la micro', '¿Tomaste desayuno?',
    'Hoy hace un frío terrible', 'Qué sueño tengo', 'Buenos días, dormilón', 'Llegué a la oficina',
    'No encuentro las llaves', '¿Me recuerdas comprar pan?', 'Está lloviendo de nuevo 🌧️',
  ],
  midday: [
    '¿Almorzamos juntos?', 'Estoy en reunión, te escribo después', 'Comí en la plaza, estaba rico',
    'Qué día más largo', 'Mi jefa está de buen humor hoy', '¿Cómo va tu día?', 'Te extraño',
    'Me dio hambre de empanadas', '¿Viste las noticias?', 'Ya casi es viernes', 'Pensando en ti 💛',
    '¿Hablaste con tu mamá?', 'Me compré un café gigante', 'Acabo de terminar el informe',
  ],
  evening: [
    'Voy saliendo', '¿Qué cocinamos hoy?', 'Estoy reventado', '¿Vemos una película?', 'Llego en 20 minutos',
    'Compré tomates y palta', 'Hoy me toca lavar a mí', '¿Salimos a caminar?', 'Tengo ganas de pizza 🍕',
    'Ya estoy en casa', 'Qué rico el pan amasado', '¿Pasas por el supermercado?', 'Te espero con té',
  ],
  night: [
    'Buenas noches 🌙', 'Que descanses', 'Mañana temprano tengo médico', 'Duerme bien', 'Te quiero mucho',
    'No puedo dormir', '¿Sigues despierta?', 'Mañana te cuento', 'Hasta mañana', 'Sueña bonito',
  ],
  reply: [
    'Jajaja', 'Sí', 'Dale', 'Ok', 'Obvio', 'Qué bueno', 'Ay no', 'Claro que sí', 'Perfecto', 'Ya',
    'Me parece', 'Uf', '¡Sí!', 'Jaja sí', 'Bueno', 'Igual yo', 'Te amo', 'Mmm puede ser', 'Ok, nos vemos',
  ],
};

// The story: dated moments with their own messages, media and system lines.
const moments = {
  '2023-11-04': [
    ['system', '07:00', 'Los mensajes y las llamadas están cifrados de extremo a extremo.'],
    ['Luis', '19:02', '¿Y si este verano vamos a Chiloé?'],
    ['Ana', '19:04', '¡Sí! Siempre quise ver los palafitos de Castro'],
    ['Luis', '19:05', 'Mira este lugar: https://example.org/chiloe/castro'],
  ],
  '2023-11-20': [['Ana', '21:10', 'Encontré un hostal en Ancud con vista al mar https://example.org/hostal-ancud']],
  '2023-12-24': [
    ['Ana', '23:59', '¡Feliz Navidad, mi amor! 🎄'],
    ['Luis', '23:59', '¡Feliz Navidad! Gracias por el regalo, me encantó'],
  ],
  '2023-12-31': [['Luis', '23:58', '¡Feliz año nuevo! Este 2024 nos vamos al sur 🎉']],
  '2024-01-01': [['Ana', '00:01', '¡Feliz 2024! 💛']],
  '2024-01-15': [
    ['Luis', '08:30', 'Compré los pasajes a Puerto Montt ✈️'],
    ['Luis', '08:31', '', { fileName: 'itinerario.pdf', kind: 'document' }],
    ['Ana', '08:40', '¡Qué emoción! Ya quiero que sea febrero'],
  ],
  '2024-01-28': [
    ['Ana', '17:20', 'Te paso el contacto de Marta, ella nos arrienda el auto'],
    ['Ana', '17:20', '', { fileName: 'contacto.vcf', kind: 'vcard' }],
  ],
  '2024-02-09': [
    ['Luis', '10:02', '¡Llegamos a Castro!'],
    ['Luis', '10:03', 'Qué vista', { fileName: 'foto.jpg', kind: 'image' }],
    ['Ana', '10:04', '', { fileName: 'sticker.webp', kind: 'sticker' }],
    ['Ana', '10:05', 'Esa foto quedó preciosa'],
    ['system', '10:30', 'Luis cambió la foto del grupo'],
  ],
  '2024-02-10': [
    ['Ana', '21:15', '', { fileName: 'nota-de-voz.ogg', kind: 'audio' }],
    ['Luis', '21:16', 'El video del ferry a Chiloé', { fileName: 'video.webm', kind: 'video' }],
    ['Luis', '21:18', 'La del mercado no se envió', { fileName: 'mercado.jpg', kind: 'image', omitted: true }],
    ['Ana', '21:19', 'Te mando la del muelle', { fileName: 'muelle.jpg', kind: 'image' }],
  ],
  '2024-02-14': [['Luis', '20:00', 'Feliz día del amor, gracias por este viaje ❤️']],
  '2024-04-30': [
    ['Ana', '22:40', 'Ya extraño Chiloé'],
    ['Luis', '22:41', 'Volvamos el próximo verano'],
  ],
};

const messages = [];
let id = 1;
const add = (ts, sender, kind, text, attachment, edited) =>
  messages.push({
    id: id++,
    ts,
    sender,
    kind,
    ...(text !== undefined && { text }),
    ...(attachment && { attachment }),
    ...(edited && { edited: true }),
  });

const pad = (n) => String(n).padStart(2, '0');
const slots = [['morning', 7, 10], ['midday', 12, 15], ['evening', 18, 21], ['night', 22, 24]];

for (let day = new Date(Date.UTC(2023, 10, 4)); day <= new Date(Date.UTC(2024, 3, 30)); day.setUTCDate(day.getUTCDate() + 1)) {
  const date = day.toISOString().slice(0, 10);
  const story = moments[date];
  const conversation = [];
  for (const [slot, from, to] of slots) {
    if (random() < 0.2) continue;
    let minutes = (from + random() * (to - from - 1)) * 60;
    const rounds = 1 + Math.floor(random() * 5);
    for (let i = 0; i < rounds; i++) {
      const sender = random() < 0.5 ? 'Ana' : 'Luis';
      conversation.push([minutes, sender, pick(lines[slot])]);
      minutes += 1 + random() * 6;
      if (random() < 0.7) {
        conversation.push([minutes, sender === 'Ana' ? 'Luis' : 'Ana', pick(lines.reply)]);
        minutes += 1 + random() * 8;
      }
    }
  }
  for (const [sender, at, text, attachment] of story ?? []) {
    const [h, m] = at.split(':').map(Number);
    conversation.push([h * 60 + m, sender, text, attachment, true]);
  }
  conversation.sort((a, b) => a[0] - b[0]);
  for (const [minutes, sender, text, attachment, scripted] of conversation) {
    const clock = Math.min(minutes, 24 * 60 - 1);
    const ts = `${date}T${pad(Math.floor(clock / 60))}:${pad(Math.floor(clock % 60))}:${pad(Math.floor(random() * 60))}`;
    if (sender === 'system') add(ts, null, 'system', text);
    else if (scripted && attachment) add(ts, sender, 'media', text, attachment);
    else add(ts, sender, 'text', text, undefined, !scripted && random() < 0.02);
  }
}

mkdirSync(path.join(folder, 'media'), { recursive: true });
execFileSync('bash', [mediaScript, path.join(folder, 'media')]);
cpSync(themeFolder, path.join(folder, 'themes', path.basename(themeFolder)), { recursive: true });
writeFileSync(
  path.join(folder, 'manifest.json'),
  JSON.stringify({
    title: 'Ana y Luis',
    displayName: 'Ana y Luis · Chiloé',
    dateRange: { from: messages[0].ts, to: messages.at(-1).ts },
    skin: 'zelvantochat',
    meSender: 'Ana',
    participants: ['Ana', 'Luis'],
  }),
);
writeFileSync(path.join(folder, 'chat.json'), JSON.stringify({ messages }));
console.log(`${messages.length} messages from ${messages[0].ts} to ${messages.at(-1).ts}`);
