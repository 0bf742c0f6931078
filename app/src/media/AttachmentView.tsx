import type { Attachment, Locale } from '../types';
import { lookupText } from '../i18n/texts';
import { playerUrl } from '../shell/scheme';
import { AudioPlayer } from './AudioPlayer';
import { FileName } from './FileName';
import { opensInViewer } from './viewerTypes';
import { VideoView } from './VideoView';
import type { DesktopMedia } from './DesktopMedia';

export interface AttachmentViewProps {
  att: Attachment;
  media: DesktopMedia;
  locale: Locale;
  /** Opens the lightbox with a photo's address. */
  onOpenImage: (src: string) => void;
}

/**
 * One attachment: a line when its file is omitted or missing (the name as chat.json gives it, so of
 * any length), else the view of its kind. The address of a photo or sticker waits in `data-src`
 * until the chat gives it to the element near the view (giveMediaNear); a voice note or a video
 * makes its media element only there (AudioPlayer, VideoView).
 */
export function AttachmentView({ att, media, locale, onOpenImage }: AttachmentViewProps) {
  if (att.omitted) return <div className="media-missing">📎 {lookupText(locale, 'chat.media_missing')}</div>;
  const src = media.url(att.fileName);
  if (src === null) {
    return (
      <div className="media-missing">
        📎 {lookupText(locale, 'chat.file_missing')} <FileName name={att.fileName} />
      </div>
    );
  }
  switch (att.kind) {
    case 'image':
      return <img className="photo" data-src={src} alt="" loading="lazy" onClick={() => onOpenImage(src)} />;
    case 'sticker':
      return <img className="sticker-img" data-src={src} alt="" loading="lazy" />;
    case 'audio':
      return <AudioPlayer src={src} locale={locale} />;
    case 'video':
      return <VideoView address={playerUrl(src)} />;
    case 'vcard':
      return (
        <a className="file-chip" href={src} download={att.fileName}>
          👤 <FileName name={att.fileName} />
        </a>
      );
    default:
      // A file the viewer cannot show is offered for saving, as a contact card is.
      return opensInViewer(att.fileName) ? (
        <a className="file-chip" href={src} target="_blank" rel="noopener noreferrer">
          📄 <FileName name={att.fileName} />
        </a>
      ) : (
        <a className="file-chip" href={src} download={att.fileName}>
          📄 <FileName name={att.fileName} />
        </a>
      );
  }
}
